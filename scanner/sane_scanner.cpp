/*
 * Turns calls on the SANE function table into device lists, option values and scanned frames. A
 * session holds one open handle, and its option methods find each option by name through
 * OptionIndex, then read or set it through control_option. Apply compares the wanted settings with
 * a fresh reading and sends only the differences. Scan starts the device once per frame, passes
 * the parameters and then the bytes to the sink, and leaves the device's operation open for
 * EndScan to finish.
 */
#include "scanner/sane_scanner.h"

#include <sane/saneopts.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/user_error.h"
#include "scanner/sane_library.h"

namespace {

// Bounds the search in OptionIndex even if the library never answers with a null descriptor.
constexpr int kMaxOptions = 10000;
constexpr size_t kReadChunk = 64 * 1024;
constexpr const char* kAreaNames[4] = {SANE_NAME_SCAN_TL_X, SANE_NAME_SCAN_TL_Y, SANE_NAME_SCAN_BR_X,
                                       SANE_NAME_SCAN_BR_Y};

std::string Text(const char* s) { return s ? s : ""; }

bool Usable(const SANE_Option_Descriptor* d) {
  return d && SANE_OPTION_IS_ACTIVE(d->cap) && SANE_OPTION_IS_SETTABLE(d->cap);
}

// SANE's fixed-point words carry 16 fractional bits, so the word 98304 reads as 98304 / 65536 =
// 1.5; words of other types are taken as whole numbers.
double WordValue(const SANE_Option_Descriptor* d, SANE_Word w) {
  return d->type == SANE_TYPE_FIXED ? SANE_UNFIX(w) : double(w);
}

// The reverse of WordValue; for an option that is not fixed-point the value is rounded to the
// nearest whole number, so 299.6 becomes 300.
SANE_Word ValueWord(const SANE_Option_Descriptor* d, double v) {
  return d->type == SANE_TYPE_FIXED ? SANE_FIX(v) : static_cast<SANE_Word>(std::lround(v));
}

}  // namespace

std::vector<TScanDevice> SaneDeviceList(const TSaneApi& api) {
  const SANE_Device** list = nullptr;
  SANE_Status status = api.get_devices(&list, SANE_FALSE);
  if (status != SANE_STATUS_GOOD)
    throw EScanError("スキャナーの一覧を得られません: " + Text(api.strstatus(status)));
  std::vector<TScanDevice> devices;
  // The list ends with a null entry. Devices without a name are skipped, since the name is what a
  // session needs to open one.
  for (int i = 0; list && list[i]; ++i) {
    const SANE_Device* d = list[i];
    if (d->name && *d->name) devices.push_back({d->name, Text(d->vendor), Text(d->model), Text(d->type)});
  }
  return devices;
}

TSaneSession::TSaneSession(const TSaneApi& api, const std::string& deviceName) : api_(api) {
  SANE_Handle handle = nullptr;
  SANE_Status status = api_.open(deviceName.c_str(), &handle);
  if (status != SANE_STATUS_GOOD || !handle)
    throw EScanError("スキャナー「" + deviceName + "」を開けません: " + StatusText(status));
  // Set only once the device is open. A constructor that throws runs no destructor, so close never
  // receives a handle that failed to open.
  handle_ = handle;
}

TSaneSession::~TSaneSession() { api_.close(handle_); }

std::string TSaneSession::StatusText(int status) const {
  return Text(api_.strstatus(static_cast<SANE_Status>(status)));
}

int TSaneSession::OptionIndex(const std::string& name) const {
  // Option 0 holds the number of options in SANE, so the search starts at 1. That lets callers
  // treat every index that is not above 0 as not found.
  for (int i = 1; i < kMaxOptions; ++i) {
    const SANE_Option_Descriptor* d = api_.get_option_descriptor(handle_, i);
    if (!d) break;
    if (d->name && name == d->name) return i;
  }
  return -1;
}

TScanNumber TSaneSession::NumberOption(const std::string& name) const {
  TScanNumber number;
  int index = OptionIndex(name);
  const SANE_Option_Descriptor* d = index > 0 ? api_.get_option_descriptor(handle_, index) : nullptr;
  // Only a single number qualifies: the value is read into one SANE_Word below, and an option
  // holding an array would write past it. What fails here comes back with present still false.
  if (!Usable(d) || (d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED) || d->size != sizeof(SANE_Word))
    return number;
  SANE_Word w = 0;
  if (api_.control_option(handle_, index, SANE_ACTION_GET_VALUE, &w, nullptr) != SANE_STATUS_GOOD) return number;
  number.present = true;
  number.value = WordValue(d, w);
  if (d->constraint_type == SANE_CONSTRAINT_RANGE && d->constraint.range) {
    number.min = WordValue(d, d->constraint.range->min);
    number.max = WordValue(d, d->constraint.range->max);
    number.step = WordValue(d, d->constraint.range->quant);
  } else if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST && d->constraint.word_list) {
    // The first word is the count of those that follow: the list {3, 75, 150, 300} yields 75, 150
    // and 300.
    for (SANE_Int i = 1; i <= d->constraint.word_list[0]; ++i) number.values.push_back(WordValue(d, d->constraint.word_list[i]));
  } else {
    // Without a constraint the range is 0 to 100000, widened where needed to hold the current
    // value: a value of -5 gives a minimum of -5.
    number.min = std::min(0.0, number.value);
    number.max = std::max(100000.0, number.value);
  }
  return number;
}

TScanSettings TSaneSession::Settings() const {
  TScanSettings settings;
  int index = OptionIndex(SANE_NAME_SCAN_MODE);
  const SANE_Option_Descriptor* d = index > 0 ? api_.get_option_descriptor(handle_, index) : nullptr;
  if (Usable(d) && d->type == SANE_TYPE_STRING && d->constraint_type == SANE_CONSTRAINT_STRING_LIST && d->size > 0) {
    // One byte more than the option's size, so that the text ends in a zero even if the library
    // fills the whole size.
    std::vector<char> value(size_t(d->size) + 1, 0);
    if (api_.control_option(handle_, index, SANE_ACTION_GET_VALUE, value.data(), nullptr) == SANE_STATUS_GOOD) {
      for (int i = 0; d->constraint.string_list[i]; ++i) settings.modes.push_back(d->constraint.string_list[i]);
      settings.mode = value.data();
    }
  }
  settings.resolution = NumberOption(SANE_NAME_SCAN_RESOLUTION);
  for (int i = 0; i < 4; ++i) settings.area[i] = NumberOption(kAreaNames[i]);
  // The scan area counts only as a whole: if one edge cannot be read, all four are reset to
  // absent, and Apply then leaves the area alone.
  bool complete = true;
  for (const TScanNumber& side : settings.area) complete = complete && side.present;
  if (!complete)
    for (TScanNumber& side : settings.area) side = TScanNumber{};
  index = OptionIndex(SANE_NAME_SCAN_TL_X);
  d = index > 0 ? api_.get_option_descriptor(handle_, index) : nullptr;
  settings.areaInPixels = d && d->unit == SANE_UNIT_PIXEL;
  return settings;
}

void TSaneSession::SetNumber(const std::string& name, double value) {
  int index = OptionIndex(name);
  const SANE_Option_Descriptor* d = index > 0 ? api_.get_option_descriptor(handle_, index) : nullptr;
  if (!d) throw EScanError("スキャナーに設定「" + name + "」がありません");
  SANE_Word w = ValueWord(d, value);
  SANE_Status status = api_.control_option(handle_, index, SANE_ACTION_SET_VALUE, &w, nullptr);
  if (status != SANE_STATUS_GOOD)
    throw EScanError("スキャナーの設定「" + Text(d->title) + "」を変えられません: " + StatusText(status));
}

void TSaneSession::Apply(const TScanSettings& settings) {
  // The mode first: it may change which other options there are and their ranges.
  if (!settings.modes.empty() && settings.mode != Settings().mode) SetOption(SANE_NAME_SCAN_MODE, settings.mode);
  // Read again after the mode change, so that presence and values are compared with what the
  // device offers in the new mode.
  TScanSettings now = Settings();
  if (settings.resolution.present && now.resolution.present && settings.resolution.value != now.resolution.value)
    SetNumber(SANE_NAME_SCAN_RESOLUTION, settings.resolution.value);
  for (int i = 0; i < 4; ++i)
    if (settings.area[i].present && now.area[i].present && settings.area[i].value != now.area[i].value)
      SetNumber(kAreaNames[i], settings.area[i].value);
}

void TSaneSession::SetOption(const std::string& name, const std::string& value) {
  int index = OptionIndex(name);
  const SANE_Option_Descriptor* d = index > 0 ? api_.get_option_descriptor(handle_, index) : nullptr;
  if (!d) throw EScanError("スキャナーに設定「" + name + "」がありません");
  // Stays in force when no branch below makes a call, so an unsupported type or a text that is too
  // long ends in the error at the bottom.
  SANE_Status status = SANE_STATUS_INVAL;
  if (d->type == SANE_TYPE_STRING) {
    std::vector<char> text(std::max<size_t>(size_t(std::max(d->size, 0)), value.size() + 1), 0);
    std::memcpy(text.data(), value.data(), value.size());
    // The text must fit together with its closing zero: an option of size 8 takes at most 7 bytes.
    // The buffer itself covers the option's full size, not just the text.
    if (size_t(d->size) > value.size()) status = api_.control_option(handle_, index, SANE_ACTION_SET_VALUE, text.data(), nullptr);
  } else if (d->type == SANE_TYPE_BUTTON) {
    status = api_.control_option(handle_, index, SANE_ACTION_SET_VALUE, nullptr, nullptr);
  } else if (d->size == sizeof(SANE_Word)) {
    SANE_Word w = d->type == SANE_TYPE_BOOL ? (value == "1" || value == "true") : ValueWord(d, std::strtod(value.c_str(), nullptr));
    status = api_.control_option(handle_, index, SANE_ACTION_SET_VALUE, &w, nullptr);
  }
  if (status != SANE_STATUS_GOOD)
    throw EScanError("スキャナーの設定「" + Text(d->title) + "」を変えられません: " + StatusText(status));
}

bool TSaneSession::Scan(TSaneScanSink& sink) {
  std::vector<uint8_t> chunk(kReadChunk);
  for (;;) {
    // Asked before each start, so a stop requested between two frames does not set the device
    // going again.
    if (sink.CancelRequested()) return false;
    SANE_Status status = api_.start(handle_);
    // Cancellation is tested before the other statuses, so a scan the user stopped returns false
    // instead of raising an error.
    if (status == SANE_STATUS_CANCELLED || sink.CancelRequested()) return false;
    if (status != SANE_STATUS_GOOD) throw EScanError("スキャンを始められません: " + StatusText(status));
    SANE_Parameters params{};
    status = api_.get_parameters(handle_, &params);
    if (status != SANE_STATUS_GOOD) throw EScanError("スキャンの形式を得られません: " + StatusText(status));
    sink.Frame(params);
    // Blocking reads: the sink is asked between them.
    for (;;) {
      SANE_Int length = 0;
      status = api_.read(handle_, chunk.data(), static_cast<SANE_Int>(chunk.size()), &length);
      if (status == SANE_STATUS_CANCELLED || sink.CancelRequested()) return false;
      // The end of a frame, not necessarily of the picture: last_frame below decides whether the
      // device is started again, as in a scan that sends red, green and blue separately.
      if (status == SANE_STATUS_EOF) break;
      if (status != SANE_STATUS_GOOD) throw EScanError("スキャン中にエラーが起きました: " + StatusText(status));
      // The reported length is cut to the buffer's size, so the sink is never given bytes beyond
      // the chunk.
      if (length > 0) sink.Data(chunk.data(), std::min(size_t(length), chunk.size()));
    }
    if (params.last_frame) return true;
  }
}

void TSaneSession::EndScan() { api_.cancel(handle_); }
