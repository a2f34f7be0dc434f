// What the open dialog's preview pane shows, drawn through the device-context interface: a sunken
// grey frame over the whole pane; a picture scaled to the largest size that fits 2 pixels inside
// it with its aspect ratio kept, centred in the other direction, by nearest neighbour; and while a
// plug-in reads a file, a bar 20 pixels high from x 10 to width − 10, white outline and grey
// inside, whose steps fill in silver.
#pragma once
#include "picture/rec_picture.h"
#include "platform/device_context.h"

// Where a picture of the given size is drawn in a pane of the given size (right, bottom exclusive).
TRect PreviewPictureRect(int pictureWidth, int pictureHeight, int paneWidth, int paneHeight);
// The outline of the progress bar and the part step `done` of `total` fills.
TRect PreviewProgressBar(int paneWidth, int paneHeight);
TRect PreviewProgressStep(int done, int total, int paneWidth, int paneHeight);

// The frame, and the picture when there is one (8 or 24 bits).
void PaintPreviewPane(TDeviceContext& dc, int paneWidth, int paneHeight, const TrecPicture* picture);
// The frame with the bar and its steps 1 to done filled.
void PaintPreviewProgress(TDeviceContext& dc, int paneWidth, int paneHeight, int done, int total);
