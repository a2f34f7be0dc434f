/*
 * Turns a load's result code and TLoadReason into one line for the user. Both public functions go
 * through Text, which lets a cause with a text of its own replace the code's text and then appends
 * the reason's words. CodeText looks a code up in steps: the size limit, the loader's table, then
 * the BMP reader's codes.
 */
#include "formats/load_reason.h"

#include "formats/bmp_decode.h"
#include "formats/spi_host.h"
#include "picture/picture_limit.h"

namespace {

struct TCodeText {
  int code;
  const char* english;
  const char* japanese;
};

constexpr TCodeText kCodeTexts[] = {
    {kLoadRefusedByPlugin, "refused by the plug-in for its type", "その種類のプラグインが読込みを拒否しました"},
    {kLoadNoReader, "no reader could read it", "読み込める形式ではありません"},
    {kLoadNotFound, "the file does not exist", "ファイルが存在しません"},
    {kLoadIsFolder, "a folder, not a picture file", "画像ファイルではなくフォルダです"},
    {kLoadNotAFile, "not a regular file (a FIFO, device or socket)", "通常のファイルではありません (FIFO、デバイス、ソケット)"},
    {kLoadNoAccess, "permission denied", "アクセスが許可されていません"},
    {kLoadEmpty, "the file is empty", "ファイルが空です"},
};

// The BMP reader's own codes, whose English texts it gives itself.
struct TBmpText {
  int code;
  const char* japanese;
};

constexpr TBmpText kBmpTexts[] = {
    {kBmpCannotOpen, "開けません"},
    {kBmpNoFileHeader, "BMP のファイルヘッダーより短いファイルです"},
    {kBmpHeaderIncomplete, "BMP のヘッダーが途中で切れています"},
    {kBmpNotBmp, "BMP ファイルではありません"},
    {kBmpUnsupported, "対応していない BMP 形式です"},
    {kBmpInvalidHeader, "BMP のヘッダーが正しくありません"},
    {kBmpPixelsTruncated, "画素データが途中で切れています"},
    {kBmpPixelsDamaged, "画素データが壊れています"},
};

struct TCauseText {
  TLoadCause cause;
  const char* english;
  const char* japanese;
};

// TLoadCause::None has no line here, which is how Text knows to fall back to the code. A new cause
// without a line falls back the same way.
constexpr TCauseText kCauseTexts[] = {
    {TLoadCause::NoName, "no file name", "ファイル名がありません"},
    {TLoadCause::PseudoFile, "not a regular file (a file of /proc or /sys)", "通常のファイルではありません (/proc または /sys のファイル)"},
    {TLoadCause::LinkLoop, "a loop of symbolic links (ELOOP)", "シンボリックリンクが循環しています (ELOOP)"},
    {TLoadCause::Truncated, "the file ends before the picture's data", "画像データの途中でファイルが終わっています"},
    {TLoadCause::Damaged, "the picture's data is damaged", "画像データが壊れています"},
    {TLoadCause::NoMemory, "not enough memory", "メモリが足りません"},
    {TLoadCause::System, "the file cannot be read", "ファイルを読み込めません"},
};

std::string CodeText(int code, bool japanese) {
  if (code == kLoadTooLarge) return japanese ? PictureTooLargeTextJapanese() : PictureTooLargeText();
  for (const TCodeText& t : kCodeTexts)
    if (t.code == code) return japanese ? t.japanese : t.english;
  // A code not found so far is taken for one of the BMP reader's, so in English an unknown code
  // also goes to BmpResultText, while in Japanese it gets the general text below.
  if (!japanese) return BmpResultText(code);
  for (const TBmpText& t : kBmpTexts)
    if (t.code == code) return t.japanese;
  return "原因不明のエラーです";
}

std::string Text(int code, const TLoadReason& reason, bool japanese) {
  std::string text;
  for (const TCauseText& t : kCauseTexts)
    if (t.cause == reason.Cause) text = japanese ? t.japanese : t.english;
  if (text.empty()) text = CodeText(code, japanese);
  // Cause Damaged with the words "libpng: bad" gives "the picture's data is damaged: libpng: bad";
  // cause None with kLoadEmpty and no words gives "the file is empty".
  return reason.Words.empty() ? text : text + ": " + reason.Words;
}

}  // namespace

std::string LoadResultText(int code, const TLoadReason& reason) { return Text(code, reason, false); }

std::string LoadResultTextJapanese(int code, const TLoadReason& reason) { return Text(code, reason, true); }
