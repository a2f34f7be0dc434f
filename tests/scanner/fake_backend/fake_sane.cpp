// A stand-in scanner library for the helper's failure tests: one device "fake:0" without options
// that scans a 4 x 2 grey picture, unless PIKRA_FAKE_SANE names a step at which to hang for good
// ("hang-init", "hang-list", "hang-open", "hang-options", "hang-read") or to abort ("abort-list",
// "abort-read");
// the read steps deliver the first row before they fail.
#include <sane/sane.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

bool Is(const char* behaviour) {
  const char* chosen = std::getenv("PIKRA_FAKE_SANE");
  return chosen && std::strcmp(chosen, behaviour) == 0;
}

void FailIf(const char* hang, const char* crash) {
  if (hang && Is(hang))
    for (;;) pause();
  if (crash && Is(crash)) std::abort();
}

constexpr int kWidth = 4, kLines = 2;
const SANE_Device kDevice{"fake:0", "Pikra", "stand-in", "virtual device"};
const SANE_Device* kList[] = {&kDevice, nullptr};
const SANE_Option_Descriptor kCount{"", "Number of options", "", SANE_TYPE_INT, SANE_UNIT_NONE,
                                    sizeof(SANE_Word), SANE_CAP_SOFT_DETECT, SANE_CONSTRAINT_NONE, {nullptr}};
int g_sent = 0;  // bytes of the scan delivered
int g_handle = 0;

}  // namespace

extern "C" {

SANE_Status sane_init(SANE_Int* version, SANE_Auth_Callback) {
  FailIf("hang-init", nullptr);
  if (version) *version = SANE_VERSION_CODE(1, 0, 0);
  return SANE_STATUS_GOOD;
}

void sane_exit() {}

SANE_Status sane_get_devices(const SANE_Device*** list, SANE_Bool) {
  FailIf("hang-list", "abort-list");
  *list = kList;
  return SANE_STATUS_GOOD;
}

SANE_Status sane_open(SANE_String_Const name, SANE_Handle* handle) {
  FailIf("hang-open", nullptr);
  if (std::strcmp(name, "fake:0") != 0) return SANE_STATUS_INVAL;
  *handle = &g_handle;
  return SANE_STATUS_GOOD;
}

void sane_close(SANE_Handle) {}

const SANE_Option_Descriptor* sane_get_option_descriptor(SANE_Handle, SANE_Int option) {
  FailIf("hang-options", nullptr);
  return option == 0 ? &kCount : nullptr;
}

SANE_Status sane_control_option(SANE_Handle, SANE_Int option, SANE_Action action, void* value, SANE_Int*) {
  if (option != 0 || action != SANE_ACTION_GET_VALUE) return SANE_STATUS_INVAL;
  *static_cast<SANE_Word*>(value) = 1;
  return SANE_STATUS_GOOD;
}

SANE_Status sane_get_parameters(SANE_Handle, SANE_Parameters* params) {
  *params = SANE_Parameters{SANE_FRAME_GRAY, SANE_TRUE, kWidth, kWidth, kLines, 8};
  return SANE_STATUS_GOOD;
}

SANE_Status sane_start(SANE_Handle) {
  g_sent = 0;
  return SANE_STATUS_GOOD;
}

SANE_Status sane_read(SANE_Handle, SANE_Byte* data, SANE_Int, SANE_Int* length) {
  *length = 0;
  if (g_sent >= kWidth * kLines) return SANE_STATUS_EOF;
  if (g_sent > 0) FailIf("hang-read", "abort-read");
  std::memset(data, 0x40 * (1 + g_sent / kWidth), kWidth);  // rows of 0x40, then 0x80
  g_sent += kWidth;
  *length = kWidth;
  return SANE_STATUS_GOOD;
}

void sane_cancel(SANE_Handle) {}

SANE_Status sane_set_io_mode(SANE_Handle, SANE_Bool) { return SANE_STATUS_UNSUPPORTED; }

SANE_Status sane_get_select_fd(SANE_Handle, SANE_Int*) { return SANE_STATUS_UNSUPPORTED; }

SANE_String_Const sane_strstatus(SANE_Status status) { return status == SANE_STATUS_INVAL ? "Invalid argument" : "fake"; }

}  // extern "C"
