/*
 * Puts messages into the run's language from two tables of English and Japanese templates. Say
 * picks a row of the first table by its TCliText number and lets Fill insert the arguments.
 * Localize works on finished messages: Matches compares them with the other language's templates
 * in the second table and recovers the arguments, which Fill then inserts into the same row's
 * template for the run. Both paths share the language that CliLanguage settles on its first call.
 */
#include "cli/texts.h"

#include <array>
#include <cstdlib>
#include <string_view>

namespace {

// One text in both languages. The two forms must use the same placeholder numbers, because
// Localize takes the arguments out of one form and puts them into the other. Their order within
// the sentence may differ, as arguments are kept by number and not by position.
struct TTextRow {
  const char* english;
  const char* japanese;
};

// pikra-cli's own texts, in the order of TCliText.
constexpr TTextRow kOwnTexts[] = {
    {"usage: pikra-cli ", "使い方: pikra-cli "},
    {"commands:", "コマンド:"},
    {"print width, height, depth and colour count of a picture file", "画像ファイルの幅、高さ、色深度と色数を表示します"},
    {"write picture files as BMP, PNG, GIF, JPEG, WebP or AVIF by OUT's extension, resampled to the size "
     "given and reduced to the colours given",
     "画像ファイルを出力先の拡張子の形式 (BMP, PNG, GIF, JPEG, WebP, AVIF) で、指定の大きさと色数にして書き出します"},
    {"list the plug-ins' picture types and the file masks of the batch search",
     "プラグインの画像の種類と一括変換で探すファイルマスクを一覧表示します"},
    {"the variants of a picture with their byte sizes, one line per panel",
     "画像の減色画像とそのバイト数を、パネルごとに１行で表示します"},
    {"convert every picture file of a folder or a file list with one variant's settings, or (--smallest) into "
     "its smallest file whose PSNR reaches a floor",
     "フォルダまたはファイル一覧の画像ファイルを、ひとつの変換条件で、または (--smallest) PSNR が下限に届くもっとも"
     "小さいファイルに、すべて変換します"},
    {"write the smallest PNG, GIF, JPEG, WebP or AVIF file whose PSNR reaches a floor",
     "PSNR が下限に届くもっとも小さい PNG, GIF, JPEG, WebP, AVIF ファイルを書き出します"},
    {"show this help; COMMAND --help shows the options of a command",
     "このヘルプを表示します。COMMAND --help でコマンドのオプションを表示します"},
    {"show the version of Pikra", "Pikra のバージョンを表示します"},
    {"refuse pictures of more than N pixels (default: the setting \"MaxPixels\", else 400000000)",
     "N 画素を超える画像を読み込みません (既定値: 設定 \"MaxPixels\"、なければ 400000000)"},
    {"refuse pictures whose work would need more than N bytes (K, M and G suffixes; default: the setting "
     "\"MaxMemory\", else half the physical memory); a batch converts no more files at once than fit in it",
     "作業に N バイトを超えるメモリが要る画像を読み込みません (K, M, G の単位も可。既定値: 設定 \"MaxMemory\"、"
     "なければ物理メモリの半分)。一括変換はこれに収まる数のファイルだけを同時に変換します"},
    {"exit codes: 0 done (also when files were skipped), 1 a file failed or nothing fits --max-bytes, "
     "2 wrong arguments, 130 interrupted",
     "終了コード: 0 完了 (スキップしたファイルがあっても)、1 失敗したファイルがある、または --max-bytes に収まるものがない、"
     "2 引数の誤り、130 中断"},
    {"warning: {1}", "警告: {1}"},
    {"cancelled", "中断しました"},
    {"unknown option '--{1}'", "不明なオプション '--{1}'"},
    {"option '--{1}' needs a value", "オプション '--{1}' には値が必要です"},
    {"missing argument", "引数が足りません"},
    {"too many arguments", "引数が多すぎます"},
    {"no command given", "コマンドが指定されていません"},
    {"unknown command '{1}'", "不明なコマンド '{1}'"},
    {"COMMAND [ARGS] (pikra-cli --help lists the commands)", "COMMAND [ARGS] (pikra-cli --help でコマンドを一覧表示)"},
    {"--max-pixels needs a number of pixels", "--max-pixels には画素数が必要です"},
    {"--max-pixels needs a whole number of pixels of at least 1", "--max-pixels には 1 以上の整数の画素数が必要です"},
    {"--max-memory needs a number of bytes of at least 1, e.g. 800M or 2G",
     "--max-memory には 1 以上のバイト数が必要です (例: 800M、2G)"},
    {"--max-bytes needs a number of bytes, e.g. 300000, 300K or 2M",
     "--max-bytes にはバイト数が必要です (例: 300000, 300K, 2M)"},
    {"--refine takes a number of iterations from 0 to 100", "--refine の反復回数は 0 から 100 です"},
    {"--dither-mode must be classic, clamped or fine", "--dither-mode は classic、clamped、fine のどれかです"},
    {"--range must be LEFT,TOP,RIGHT,BOTTOM with LEFT <= RIGHT and TOP <= BOTTOM",
     "--range は LEFT,TOP,RIGHT,BOTTOM (LEFT <= RIGHT, TOP <= BOTTOM) です"},
    {"--trans-color must be #RRGGBB", "--trans-color は #RRGGBB です"},
    {"invalid --{1} '{2}'", "--{1} の値 '{2}' が正しくありません"},
    {"invalid --size '{1}' (P%, P%xQ% or WxH)", "--size の値 '{1}' が正しくありません (P%, P%xQ%, WxH)"},
    {"--jobs needs a whole number of at least 1", "--jobs には 1 以上の整数が必要です"},
    {"unknown condition '{1}' (16, 100, 26色, 16M, jpeg80, webp80, webp-lossless, avif50, t34 …)",
     "不明な変換条件 '{1}' (16, 100, 26色, 16M, jpeg80, webp80, webp-lossless, avif50, t34 …)"},
    {"--format is {1}", "--format は {1} のどれかです"},
    {"the condition {1} cannot be written as {2}", "変換条件 {1} は {2} で書き出せません"},
    {"Convert now? [y/N] ", "変換を実行しますか? [y/N] "},
    {"--colors must be a number from 2 to 256 or 16M", "--colors は 2 から 256 の数か 16M です"},
    {"--criterion must be range or variance", "--criterion は range か variance です"},
    {"{1}: the extension is none of {2}", "{1}: 拡張子が {2} のどれでもありません"},
    {"--quality must be a number from 1 to 100 (0 to 100 for WebP and AVIF)",
     "--quality は 1 から 100 の数です (WebP と AVIF は 0 から 100)"},
    {"--lossless needs every output to be WebP", "--lossless はすべての出力が WebP のときだけ使えます"},
    {"--max-bytes needs OUT to be .jpg, .jpeg or .png", "--max-bytes の出力先は .jpg, .jpeg, .png のどれかです"},
    {"--max-bytes chooses the quality or the colours itself", "--max-bytes は品質または色数を自分で選びます"},
    {"--every-count needs --max-bytes", "--every-count には --max-bytes が必要です"},
    {"even {1} takes {2} bytes, more than {3}", "{1} でも {2} バイトで、{3} バイトを超えます"},
    {"quality 10", "品質 10"},
    {"2 colours", "2色"},
    {"formats takes no arguments", "formats は引数を取りません"},
    {"--tags takes one to eight tags of 1..9, 20..38, 40..59 and 60..78 or their words, e.g. "
     "4,5,6,7,34,35,36,37 or 16,jpeg80,webp80,webp-lossless,avif50",
     "--tags は 1..9, 20..38, 40..59, 60..78 のタグかその名前を 1 から 8 個取ります (例: 4,5,6,7,34,35,36,37 や "
     "16,jpeg80,webp80,webp-lossless,avif50)"},
    {"not every variant could be made", "作れなかった減色画像があります"},
    {"no variant of the selection fits in {1} bytes", "選択した減色画像のどれも {1} バイトに収まりません"},
    {"{1} does nothing for {2} output", "{1} は {2} の出力には効きません"},
    {"{1} does nothing for full-colour output", "{1} はフルカラーの出力には効きません"},
    {"{1} does nothing for the condition {2}", "{1} は変換条件 {2} には効きません"},
    {"{1} needs --out-dir", "{1} には --out-dir が必要です"},
    {"{1}: --format names another type than the extension", "{1}: --format が拡張子と違う形式を指定しています"},
    {"--no-clobber and --force exclude each other", "--no-clobber と --force は同時に指定できません"},
    {"standard input (-) can be read only once", "標準入力 (-) は一度しか読めません"},
    {"the output would replace an input", "出力先が変換元のファイルです"},
    {"the file exists (--no-clobber)", "ファイルが既に存在します (--no-clobber)"},
    {"the file exists and is read-only (--force replaces it)", "ファイルが既に存在し、書込みが禁止されています (--force で置き換えます)"},
    {"no private temporary folder could be made", "一時フォルダを作成できません"},
    {"{1}: two inputs would write this file", "{1}: ２つの変換元が同じファイルに書き込みます"},
    {"--files-from needs --dst", "--files-from には --dst が必要です"},
    {"--keep-tree with --files-from needs --root", "--files-from で --keep-tree を使うには --root が必要です"},
    {"a list read from standard input needs --yes or --dry-run", "標準入力から読む一覧には --yes か --dry-run が必要です"},
    {"{1} needs --files-from", "{1} には --files-from が必要です"},
    {"the file list cannot be read", "ファイル一覧を読めません"},
    {"--min-psnr DB is needed: a figure in decibels above 0", "--min-psnr DB が必要です (0 より大きいデシベル値)"},
    {"--formats takes png, gif, jpg, webp and avif, separated by commas", "--formats は png, gif, jpg, webp, avif をコンマで区切って指定します"},
    {"not a folder", "フォルダではありません"},
    {"no file reaches {1} dB; the best is {2} dB ({3} {4})", "{1} dB に届くファイルがありません。最良は {2} dB ({3} {4}) です"},
    {"{1} colours", "{1}色"},
    {"full colour", "1600万色"},
    {"pattern {1}", "パターン{1}"},
    {"JPEG:{1}%", "JPEG:{1}%"},
    {"WebP:lossless", "WebP:ロスレス"},
    {"--colors takes a colour count from 2 to 256", "--colors には 2 から 256 の色数を指定します"},
    {"{1} needs --smallest", "{1} には --smallest が必要です"},
    {"{1} and --smallest do not go together", "{1} と --smallest は一緒に使えません"},
    {"{1} does nothing with --smallest, which chooses every file's form",
     "{1} は --smallest では効きません (ファイルごとに形式を選びます)"},
    {"● Files written", "●書き出したファイル"},
};
// This catches a missing or surplus row but not two rows in the wrong order, which would compile
// and show the wrong text. A new text therefore needs its enumerator before Count and its row at
// the same place in the table.
static_assert(std::size(kOwnTexts) == static_cast<size_t>(TCliText::Count), "one row per text");

// The engine's texts and the readers' reasons, matched by their whole form in either language.
constexpr TTextRow kForeignTexts[] = {
    {"Check the conversion", "変換内容の確認"},
    {"With these settings the following source files would be overwritten. The run cannot start.",
     "現在の設定では、以下の変換元ファイルが上書きされます。実行できません。"},
    {"Errors occurred.", "エラーが発生しました。"},
    {"These files were not converted, as they would not have become smaller than their source.",
     "変換元より小さくならないため、以下のファイルは変換しませんでした。"},
    {"No picture file was found in the folder given.", "指定されたフォルダに画像ファイルが１つも見つかりませんでした。"},
    {"<<< Note >>>", "<<< 注意 >>>"},
    {"    The transparency setting is ignored.", "    透過部の設定は無視されます。"},
    {"    The trim range is ignored.", "    切り取り範囲（トリム）の内容は無視されます。"},
    {"● These files exist and will be replaced.", "●以下のファイルは既に存在します。上書きされます。"},
    {"● Source and destination file names", "●変換前と変換後のファイル名"},
    {"{1}: could not be read.", "{1} の読み込みに失敗しました。"},
    {"{1}: the conversion failed.", "{1} 変換に失敗しました。"},
    {"{1}: could not be read ({2}).", "{1} の読み込みに失敗しました。 ({2})"},
    {"{1}: the conversion failed ({2}).", "{1} 変換に失敗しました。 ({2})"},
    {"The folder {1} could not be created.", "フォルダ {1} の作成に失敗しました。"},
    {"{1}: no file reaches PSNR {2} dB; the best is {3} dB ({4} {5}).",
     "{1} PSNR {2} dB に届くファイルがありません。最良は {3} dB ({4} {5}) です。"},
    {"{1}: no file reaches PSNR {2} dB.", "{1} PSNR {2} dB に届くファイルがありません。"},
    {"{1}: the mask picture's size ({2}) differs from the picture's ({3}).",
     "{1} マスク画像の大きさ ({2}) が画像の大きさ ({3}) と違います。"},
    {"{1}: the range ({2}) lies outside the picture ({3}).", "{1} 範囲 ({2}) が画像 ({3}) からはみ出しています。"},
    {"processing {1}", "{1}を処理中"},
    {"a full-colour picture cannot be saved as GIF", "1600万色画像は、GIF 形式では保存できません。"},
    {"the extension must be \".png\", \".gif\" or \".bmp\"", "拡張子は、\".png\", \".gif\", \".bmp\" のどれかを指定して下さい"},
    {"the JPEG picture could not be made", "JPEG 画像の生成に失敗しました"},
    {"the WebP picture could not be made", "WebP 画像の生成に失敗しました"},
    {"the AVIF picture could not be made", "AVIF 画像の生成に失敗しました"},
    {"WebP lossless", "WebP ロスレス"},
    {"the file could not be read", "ファイルの読込みに失敗しました"},
    {"∞ (lossless)", "∞ (劣化なし)"},
    {"full colour", "1600万色"},
    {"{1} colours", "{1}色"},
    {"(not computed)", "(未計算)"},
    {"refused by the plug-in for its type: {1}", "その種類のプラグインが読込みを拒否しました: {1}"},
    {"no file name", "ファイル名がありません"},
    {"a loop of symbolic links (ELOOP)", "シンボリックリンクが循環しています (ELOOP)"},
    {"not a regular file (a file of /proc or /sys)", "通常のファイルではありません (/proc または /sys のファイル)"},
    {"the file ends before the picture's data", "画像データの途中でファイルが終わっています"},
    {"the picture's data is damaged: {1}", "画像データが壊れています: {1}"},
    {"the picture's data is damaged", "画像データが壊れています"},
    {"not enough memory: {1}", "メモリが足りません: {1}"},
    {"not enough memory", "メモリが足りません"},
    {"the file cannot be read: {1}", "ファイルを読み込めません: {1}"},
    {"refused by the plug-in for its type", "その種類のプラグインが読込みを拒否しました"},
    {"no reader could read it", "読み込める形式ではありません"},
    {"the file does not exist", "ファイルが存在しません"},
    {"a folder, not a picture file", "画像ファイルではなくフォルダです"},
    {"not a regular file (a FIFO, device or socket)", "通常のファイルではありません (FIFO、デバイス、ソケット)"},
    {"permission denied", "アクセスが許可されていません"},
    {"the file is empty", "ファイルが空です"},
    {"cannot be opened", "開けません"},
    {"shorter than a BMP file header", "BMP のファイルヘッダーより短いファイルです"},
    {"BMP header incomplete", "BMP のヘッダーが途中で切れています"},
    {"not a BMP file", "BMP ファイルではありません"},
    {"unsupported BMP format", "対応していない BMP 形式です"},
    {"invalid BMP header", "BMP のヘッダーが正しくありません"},
    {"pixel data truncated", "画素データが途中で切れています"},
    {"pixel data damaged", "画素データが壊れています"},
    {"picture too large", "画像が大きすぎます"},
    {"picture too large for the memory budget: {1} x {2} pixels need about {3}, more than the budget of {4}",
     "メモリが足りません: {1} x {2} 画素の画像には約 {3} が必要で、上限の {4} を超えます"},
    {"picture too large: {1} x {2} pixels, more than the limit of {3} pixels",
     "画像が大きすぎます: {1} x {2} 画素で、上限の {3} 画素を超えます"},
    {"the mask is {1}, the picture {2}", "マスク画像は {1}、画像は {2} です"},
    {"the range lies outside the {1} picture", "範囲が {1} の画像からはみ出しています"},
    {"Broken pipe", "出力先のパイプが閉じられました"},
};

// The first variable with a non-empty value decides alone, even when it names neither language:
// LC_ALL=C with LANG=ja_JP.UTF-8 gives English. An empty variable counts as unset and the next one
// is tried.
TCliLanguage LanguageOfEnvironment() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) return std::string_view(value).starts_with("ja") ? TCliLanguage::Japanese : TCliLanguage::English;
  }
  return TCliLanguage::English;
}

const char* InLanguage(const TTextRow& row, TCliLanguage language) {
  return language == TCliLanguage::Japanese ? row.japanese : row.english;
}

// The template with "{n}" replaced by args[n − 1] (an argument that is missing stays "{n}").
std::string Fill(std::string_view form, const std::vector<std::string>& args) {
  // The form is read once from left to right and inserted arguments are not scanned again, so a
  // file name that contains "{2}" comes out unchanged. Surplus arguments are ignored.
  std::string out;
  for (size_t i = 0; i < form.size(); ++i) {
    // A placeholder is exactly three bytes with one digit from 1 to 9, so a template can take at
    // most nine arguments and "{10}" would be copied as it stands. The length test comes before
    // the reads of the two following bytes.
    if (form[i] == '{' && i + 2 < form.size() && form[i + 1] >= '1' && form[i + 1] <= '9' && form[i + 2] == '}') {
      const size_t n = size_t(form[i + 1] - '1');
      if (n < args.size()) {
        out += args[n];
        // Two bytes here and one from the loop step over the whole "{n}".
        i += 2;
        continue;
      }
    }
    out += form[i];
  }
  return out;
}

// Whether text has the form of the template; args gets the parts standing for "{1}", "{2}" …
// Each placeholder takes the shortest part after which the rest of the template still follows.
bool Matches(std::string_view form, std::string_view text, std::vector<std::string>& args) {
  // Parts found before a mismatch stay in args, so they mean something only after true; clearing
  // here keeps them out of the next row's result. Example: "{1}: could not be read ({2})." against
  // "a.png: could not be read (x)." finds ": could not be read (" first, which makes "a.png" the
  // first argument. The loop then walks over that literal, and ")." at the end of the text leaves
  // "x" as the second.
  args.clear();
  // f is the place in the form and t the place in the text; everything before them has already
  // been matched.
  size_t f = 0, t = 0;
  while (f < form.size()) {
    const bool placeholder = form[f] == '{' && f + 2 < form.size() && form[f + 1] >= '1' && form[f + 1] <= '9' &&
                             form[f + 2] == '}';
    if (!placeholder) {
      if (t >= text.size() || text[t] != form[f]) return false;
      ++f, ++t;
      continue;
    }
    const size_t n = size_t(form[f + 1] - '1');
    f += 3;
    // The literal up to the next placeholder or the end must follow the argument.
    size_t literalEnd = form.find('{', f);
    // No further brace means that this literal closes the form, and literalEnd == form.size() then
    // selects the comparison from the end. A form that ends in a placeholder, such as "processing
    // {1}", has an empty literal here, so the argument takes the whole rest of the text.
    if (literalEnd == std::string_view::npos) literalEnd = form.size();
    const std::string_view literal = form.substr(f, literalEnd - f);
    size_t at;
    // The closing literal is tied to the end of the text, because the argument may contain the
    // same characters. In "a.png: the conversion failed (b (1).c)." a forward search for ")."
    // would stop inside the name and leave text over; from the end the argument is "b (1).c". For
    // an inner literal the first occurrence is taken and no later one is tried.
    if (literalEnd == form.size())
      at = text.size() >= literal.size() && text.ends_with(literal) ? text.size() - literal.size()
                                                                    : std::string_view::npos;
    else
      at = text.find(literal, t);
    // The second test concerns the closing literal, which may overlap text that is already
    // matched: for "the range lies outside the {1} picture" and the text "the range lies outside
    // the picture", " picture" starts at 26 while t is 27. The last test refuses an empty argument
    // with no literal behind it, so "processing " does not fit "processing {1}", and two
    // placeholders side by side never match. An empty argument before a literal is accepted.
    if (at == std::string_view::npos || at < t || (at == t && literal.empty())) return false;
    // Storage goes by placeholder number, so a form may name "{2}" before "{1}"; a number not met
    // yet holds an empty string.
    if (args.size() <= n) args.resize(n + 1);
    args[n] = std::string(text.substr(t, at - t));
    // t stops before the literal, not behind it; the next rounds of the loop compare it character
    // by character and move past it.
    t = at;
  }
  // Text left over means no match, so "not enough memory" does not take "not enough memory: x"
  // away from the row with the argument.
  return t == text.size();
}

}  // namespace

TCliLanguage CliLanguage() {
  // Initialised on the first call, once even when several threads arrive together. A change of the
  // environment after that has no effect on the run.
  static const TCliLanguage language = LanguageOfEnvironment();
  return language;
}

// The number is used as an index without a check, so Count must not be passed. In English,
// InvalidOption with "reduce-quality" and "mid" gives "invalid --reduce-quality 'mid'".
std::string Say(TCliText text, const std::vector<std::string>& args) {
  return Fill(InLanguage(kOwnTexts[static_cast<size_t>(text)], CliLanguage()), args);
}

// In a Japanese run "a.png: could not be read (permission denied)." fits "{1}: could not be read
// ({2}).". The arguments go through Localize themselves: "a.png" fits no row and stays, while
// "permission denied" is replaced by its Japanese form before the outer sentence is filled. The
// recursion ends because each template with a placeholder also has literal text, which makes every
// argument shorter than its message. A row of just "{1}" would match its own argument for ever.
std::string Localize(const std::string& text) {
  const TCliLanguage language = CliLanguage();
  const TCliLanguage other = language == TCliLanguage::Japanese ? TCliLanguage::English : TCliLanguage::Japanese;
  std::vector<std::string> args;
  // The first row that fits decides, so the order of rows counts wherever two forms can fit the
  // same message.
  for (const TTextRow& row : kForeignTexts) {
    // Just the other language's column is searched; a message that fits none of its forms leaves
    // the loop and is returned unchanged.
    if (!Matches(InLanguage(row, other), text, args)) continue;
    // A reason inside a line is a text of the table too.
    for (std::string& arg : args) arg = Localize(arg);
    return Fill(InLanguage(row, language), args);
  }
  return text;
}
