/*
 * Carries a colour through the clipboard as text and reads it back. Writing turns the colour into
 * "#RRGGBB" and wraps it in a data object whose format list decides every query; Qt's calls end in
 * GetData, which checks the request before it renders. Reading goes the other way, from the first
 * known format present to ParseColorText. Both directions swap red and blue, since the text has
 * red first and the number has it in the lowest byte.
 */
#include "transfer/color_data.h"

#include <QClipboard>
#include <QGuiApplication>
#include <algorithm>

#include "support/numeric_text.h"

namespace {

constexpr int64_t kNoColour = -1;

bool IsHexDigit(QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'); }

// The colour a text names: "#" and at most six hexadecimal digits (none is black), red first; or a
// decimal colour value. Surrounding white space (a copied line's end) is ignored.
int64_t ParseColorText(const QString& raw) {
  const QString text = raw.trimmed();
  if (text.isEmpty()) return kNoColour;
  if (text.startsWith(u'#')) {
    const QString digits = text.mid(1).toUpper();
    if (digits.size() > 6 || !std::all_of(digits.begin(), digits.end(), IsHexDigit)) return kNoColour;
    // Fewer than six digits count from the right: "#FF" is 0x0000FF, pure blue, and becomes
    // 0xFF0000. "#FF8000" becomes 0x0080FF.
    return digits.isEmpty() ? 0 : SwapRB(digits.toUInt(nullptr, 16));
  }
  bool ok = false;
  const qlonglong value = text.toLongLong(&ok, 10);
  // A decimal number is already in the 0x00BBGGRR order and is not swapped: "255" is red. One too
  // large for 64 bits clears ok and is no colour.
  return ok && value >= 0 && value <= 0xFFFFFF ? value : kNoColour;
}

}  // namespace

uint32_t TEnumFormatEtc::Next(size_t n, std::vector<TFormatEtc>& out, size_t* fetched) {
  size_t copied = 0;
  // Appends to out without clearing it; fetched counts only the formats added by this call.
  for (; copied < n && index_ < list_.size(); ++copied) out.push_back(list_[index_++]);
  if (fetched) *fetched = copied;
  return copied == n ? S_OK : S_FALSE;
}

uint32_t TEnumFormatEtc::Skip(size_t n) {
  // Comparing with what is left avoids an overflow of index_ + n. With 2 of 5 formats left,
  // Skip(2) succeeds and Skip(3) stops at the end with S_FALSE.
  if (list_.size() - index_ < n) {
    index_ = list_.size();
    return S_FALSE;
  }
  index_ += n;
  return S_OK;
}

uint32_t TEnumFormatEtc::Reset() {
  index_ = 0;
  return S_OK;
}

uint32_t TDataObject::QueryGetData(const TFormatEtc& request) const {
  for (const TFormatEtc& f : formats_)
    if (f.format == request.format && f.aspect == request.aspect && (f.tymed & request.tymed) != 0) return S_OK;
  return DV_E_FORMATETC;
}

uint32_t TDataObject::GetData(const TFormatEtc& request, QByteArray& medium) const {
  medium.clear();
  if (QueryGetData(request) != S_OK) return DV_E_FORMATETC;
  // An exception while rendering becomes a result code, and the medium is emptied so that no
  // half-written bytes reach the caller.
  try {
    return RenderData(request, medium);
  } catch (...) {
    medium.clear();
    return E_UNEXPECTED;
  }
}

uint32_t TDataObject::EnumFormatEtc(TDataDirection direction, std::unique_ptr<TEnumFormatEtc>& out) const {
  out.reset();
  if (direction != DATADIR_GET) return E_NOTIMPL;
  out = std::make_unique<TEnumFormatEtc>(formats_);
  return S_OK;
}

QStringList TDataObject::formats() const {
  QStringList names;
  for (const TFormatEtc& f : formats_) names << f.format;
  return names;
}

bool TDataObject::hasFormat(const QString& mimeType) const {
  TFormatEtc request;
  request.format = mimeType;
  return QueryGetData(request) == S_OK;
}

QVariant TDataObject::retrieveData(const QString& mimeType, QMetaType type) const {
  TFormatEtc request;
  request.format = mimeType;
  QByteArray medium;
  if (GetData(request, medium) != S_OK) return {};
  // Only a request for a string is decoded; other types get the raw bytes.
  if (type.id() == QMetaType::QString) return QString::fromUtf8(medium);
  return medium;
}

std::vector<TFormatEtc> TTextDataObject::ListFormats() { return {TFormatEtc{kTextFormat}}; }

uint32_t TTextDataObject::RenderData(const TFormatEtc&, QByteArray& medium) const {
  // The bytes of the text; other programs receive no terminating zero.
  medium = text_.toUtf8();
  return S_OK;
}

TOle2DataObjColorVex::TOle2DataObjColorVex(TColorRef colour) : TTextDataObject(ColorText(colour), ListFormats()) {}

std::vector<TFormatEtc> TOle2DataObjColorVex::ListFormats() {
  return {TFormatEtc{kVexColorFormat}, TFormatEtc{kTextFormat}};
}

QString ColorText(TColorRef colour) {
  // The mask drops anything above the 24 colour bits, and the zero padding keeps six digits:
  // 0x0000FF gives "#FF0000", 0 gives "#000000".
  return QStringLiteral("#%1").arg(SwapRB(colour & 0xFFFFFF), 6, 16, QChar(u'0')).toUpper();
}

int64_t ReadColorData(const QMimeData* data) {
  if (!data) return kNoColour;
  // The first format present decides: if the own format is there but holds no colour, the plain
  // text is not tried.
  for (const TFormatEtc& f : TOle2DataObjColorVex::ListFormats()) {
    if (!data->hasFormat(f.format)) continue;
    // Plain text may come in any of the encodings Qt maps to text; the own format is UTF-8.
    return ParseColorText(f.format == kTextFormat ? data->text() : QString::fromUtf8(data->data(f.format)));
  }
  return kNoColour;
}

bool MimeDataHasColor(const QMimeData* data) {
  if (!data) return false;
  if (data->hasFormat(kVexColorFormat)) return true;
  return data->hasText() && ParseColorText(data->text()) != kNoColour;
}

bool ClipboardHasColor() { return MimeDataHasColor(QGuiApplication::clipboard()->mimeData()); }

int64_t ClipboardColor() { return ReadColorData(QGuiApplication::clipboard()->mimeData()); }

void PutColorOnClipboard(TColorRef colour) { QGuiApplication::clipboard()->setMimeData(new TOle2DataObjColorVex(colour)); }
