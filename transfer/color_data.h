// A colour on the clipboard. The colour data object offers the text "#RRGGBB" (upper-case digits,
// red first) under the program's own format "application/x-vex-color" and as plain text, in that
// order, so that any other program pastes it as text. The readers accept a colour from either
// format: "#" with up to six hexadecimal digits, or a decimal colour value 0x00BBGGRR; anything
// else is no colour.
#pragma once
#include <QMimeData>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/bitmap_types.h"

constexpr const char* kVexColorFormat = "application/x-vex-color";
constexpr const char* kTextFormat = "text/plain";

// Result codes of the data object's queries.
constexpr uint32_t S_OK = 0, S_FALSE = 1, DV_E_FORMATETC = 0x80040064, E_NOTIMPL = 0x80004001,
                   E_UNEXPECTED = 0x8000FFFF;
constexpr uint32_t DVASPECT_CONTENT = 1, TYMED_HGLOBAL = 1;
enum TDataDirection { DATADIR_GET = 1, DATADIR_SET = 2 };

// One offered format: its name, the aspect and the storage kinds it is delivered in.
struct TFormatEtc {
  QString format;
  uint32_t aspect = DVASPECT_CONTENT;
  int index = -1;
  uint32_t tymed = TYMED_HGLOBAL;
};

// Walks a data object's format list (which the data object keeps alive while it is walked).
class TEnumFormatEtc {
 public:
  TEnumFormatEtc(const std::vector<TFormatEtc>& list, size_t index = 0) : list_(list), index_(index) {}
  // Up to n formats from the current one on; S_OK when n were delivered, else S_FALSE.
  uint32_t Next(size_t n, std::vector<TFormatEtc>& out, size_t* fetched = nullptr);
  uint32_t Skip(size_t n);
  uint32_t Reset();
  TEnumFormatEtc Clone() const { return TEnumFormatEtc(list_, index_); }

 private:
  const std::vector<TFormatEtc>& list_;
  size_t index_;
};

// Data offered in a fixed list of formats, each rendered on request. Qt asks it through formats(),
// hasFormat() and retrieveData(), which answer by the format list and RenderData.
class TDataObject : public QMimeData {
 public:
  explicit TDataObject(std::vector<TFormatEtc> formats) : formats_(std::move(formats)) {}

  // S_OK when a listed format has the name and aspect and shares a storage kind with the request.
  uint32_t QueryGetData(const TFormatEtc& request) const;
  // The rendered bytes; DV_E_FORMATETC for an unlisted format, E_UNEXPECTED when rendering failed.
  uint32_t GetData(const TFormatEtc& request, QByteArray& medium) const;
  // DATADIR_GET only; other directions give E_NOTIMPL and no enumerator.
  uint32_t EnumFormatEtc(TDataDirection direction, std::unique_ptr<TEnumFormatEtc>& out) const;
  const std::vector<TFormatEtc>& Formats() const { return formats_; }

  QStringList formats() const override;
  bool hasFormat(const QString& mimeType) const override;

 protected:
  virtual uint32_t RenderData(const TFormatEtc& format, QByteArray& medium) const = 0;
  QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

 private:
  std::vector<TFormatEtc> formats_;
};

// Text in the formats ListFormats names (plain text only).
class TTextDataObject : public TDataObject {
 public:
  explicit TTextDataObject(const QString& text) : TTextDataObject(text, ListFormats()) {}
  static std::vector<TFormatEtc> ListFormats();
  const QString& Text() const { return text_; }

 protected:
  TTextDataObject(const QString& text, std::vector<TFormatEtc> formats)
      : TDataObject(std::move(formats)), text_(text) {}
  uint32_t RenderData(const TFormatEtc& format, QByteArray& medium) const override;

 private:
  QString text_;
};

// A colour (0x00BBGGRR) as "#RRGGBB", in the program's own format and as plain text.
class TOle2DataObjColorVex : public TTextDataObject {
 public:
  explicit TOle2DataObjColorVex(TColorRef colour);
  static std::vector<TFormatEtc> ListFormats();
};

// "#RRGGBB" of a colour 0x00BBGGRR.
QString ColorText(TColorRef colour);
// The colour a data object carries (0x00BBGGRR), or −1.
int64_t ReadColorData(const QMimeData* data);
// True when the data carry the program's own colour format, or a plain text that is a colour.
bool MimeDataHasColor(const QMimeData* data);
bool ClipboardHasColor();
// The clipboard's colour or −1.
int64_t ClipboardColor();
// Hands a new colour data object to the clipboard, which owns it.
void PutColorOnClipboard(TColorRef colour);
