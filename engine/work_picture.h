// From the loaded picture to the working picture: a new 24-bit picture of the output size the
// size setting gives (OutputSize), origin (0, 0), drawable through a device context, into which
// the whole loaded picture is resampled with the setting's qualities.
#pragma once
#include "engine/size_setting.h"
#include "picture/rec_picture.h"

void MakeWorkPicture(TrecPicture& work, const TrecPicture& loaded, const TSizeSetting& size);

// Whether the size setting keeps the picture at its own size; resampling is then the identity and
// the loaded picture serves as the working picture itself.
bool KeepsOwnSize(const TrecPicture& loaded, const TSizeSetting& size);
