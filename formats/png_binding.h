// The binding to libpng shared by the PNG reader and writer. TPngSession owns libpng's structures
// for one read or write on a TStream and runs libpng calls under the library's setjmp error exit:
// a step is a plain function that calls into libpng; when libpng jumps out of it, Run raises the
// stream's own exception when a stream transfer caused the jump, else ELongJump with libpng's text.
// Steps hold no object with a destructor, so a jump out of them skips nothing.
#pragma once
#include <png.h>

#include <exception>

#include "formats/png_file.h"
#include "platform/stream.h"

class TPngSession {
 public:
  enum TDirection { Reading, Writing };
  // Writing sessions show libpng's error and warning texts in a message box; reading sessions are
  // silent. Creation failures raise the user errors of the direction.
  TPngSession(TStream& stream, TDirection direction);
  ~TPngSession();
  TPngSession(const TPngSession&) = delete;
  TPngSession& operator=(const TPngSession&) = delete;

  using TStep = void (*)(png_structp png, png_infop info, void* context);
  void Run(TStep step, void* context);

  png_structp Png() const { return png_; }
  png_infop Info() const { return info_; }

  // Plain state reached from libpng's callbacks.
  struct TState {
    TStream* stream;
    bool showMessages;
    std::exception_ptr* failure;
    char message[256];
  };

 private:
  TDirection direction_;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  std::exception_ptr failure_;
  TState state_;
};
