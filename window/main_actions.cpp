/*
 * Builds the table of the main window's commands and turns each row into a QAction. BuildSpecs
 * lists the fixed commands and generates the colour, JPEG, WebP and AVIF rows from their variant
 * tags; MainActionSpecs keeps the result for the whole run. CreateMainActions then makes one
 * action per row, taking its object name from ActionName and its picture from MenuIcon. The tag
 * stored as an action's data links a menu entry to a variant, so tags, names and captions have to
 * stay in step.
 */
#include "window/main_actions.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "engine/variant_catalog.h"

namespace {

QString U(const char* text) { return QString::fromUtf8(text); }

// Full-width digits of the colour menu captions.
const char* const kColourMenu[] = {"２色(&1)", "４色(&2)", "８色(&3)", "１６色(&4)", "３２色(&5)", "６４色(&6)",
                                   "１２８色(&7)", "２５６色(&8)", "1600万色(&9)"};
// Same order as kColourMenu: all three arrays are indexed by the colour tag less one.
const char* const kColourButton[] = {"２", "４", "８", "16", "32", "64", "128", "256", "16M"};
const char* const kColourHint[] = {"２色", "４色", "８色", "１６色", "３２色", "６４色", "１２８色", "２５６色", "1600万色"};

// Rows are filled by position in the field order of TActionSpec, and their order here is the menu
// order. An empty button text makes CreateMainActions derive one from the caption.
std::vector<TActionSpec> BuildSpecs() {
  const QString file = U("00_ファイル"), edit = U("01_編集"), colours = U("02_減色"), jpeg = U("03_JPEG"),
                webp = U("03_WebP"), avif = U("03_AVIF"), settings = U("04_設定"), help = U("05_HELP");
  std::vector<TActionSpec> s = {
      {"actOpen", U("開く(&O)..."), U("開く"), U("画像ファイルを開く"), file, QKeySequence(Qt::CTRL | Qt::Key_O), 2000101, imgOpen, 0, false},
      {"actConvertFiles", U("ファイル一括変換(&C)..."), {}, U("ファイル一括変換"), file, QKeySequence(Qt::CTRL | Qt::Key_A), 2000105, imgNone, 0, false},
      {"actSelectTwain", U("TWAIN機器の選択(&W)..."), {}, U("TWAIN機器の選択"), file, {}, 2000102, imgNone, 0, false},
      {"actInputTwain", U("TWAIN入力(&T)..."), {}, U("TWAIN入力"), file, {}, 2000103, imgNone, 0, false},
      {"actExit", U("終了(&X)"), {}, U("終了"), file, {}, 2000104, imgNone, 0, false},
      {"actPaste", U("張り付け(&P)"), U("張り付け"), U("クリップボードから張り付け"), edit, QKeySequence(Qt::CTRL | Qt::Key_V), 2000203, imgPaste, 0, false},
      {"actZoomIn", U("拡大"), {}, U("拡大"), edit, QKeySequence(Qt::CTRL | Qt::Key_PageDown), 2000204, imgZoomIn, 0, false},
      {"actZoomOut", U("縮小"), {}, U("縮小"), edit, QKeySequence(Qt::CTRL | Qt::Key_PageUp), 2000205, imgZoomOut, 0, false},
      // Ctrl+A belongs to the batch command, which comes first; the size command has no key of its own.
      {"actSetSize", U("画像サイズ設定(&S)"), {}, U("画像サイズ設定"), edit, {}, 2000207, imgSize, 0, false},
      {"actSetRange", U("範囲・透過部設定(&R)..."), {}, U("範囲・透過部設定"), edit, QKeySequence(Qt::CTRL | Qt::Key_R), 2000206, imgRange, 0, false},
  };
  // The tag serves as array index plus one, as the accelerator digit and as the Ctrl key. Tag 3
  // gives "８色(&3)" on Ctrl+3. Only tag 9 has a name of its own; ActionName makes actCol1 to
  // actCol8 for the others.
  for (int t = 1; t <= 9; ++t) {
    s.push_back({t == 9 ? "actCol16M" : nullptr, U(kColourMenu[t - 1]), U(kColourButton[t - 1]), U(kColourHint[t - 1]),
                 colours, QKeySequence(Qt::CTRL | (Qt::Key_0 + t)), 2000301, imgNone, t, true});
  }
  s.push_back({"actDither", U("拡散"), U("拡散"), U("誤差拡散"), colours, {}, 2000302, imgNone, 0, true});
  s.push_back({"actGentleDither", U("拡散を弱める"), {}, U("拡散する誤差を近い色の間隔までに抑える"), colours, {}, 2000302,
               imgNone, 0, true});
  s.push_back({"actRefinePalette", U("高画質パレット"), {}, U("パレットを繰り返し調整して画質を上げる"), colours, {},
               2000301, imgNone, 0, true});
  s.push_back({"actCalcPNGSize", U("PNGサイズ計算"), U("PNGサイズ"), U("PNGサイズ計算"), colours, {}, 2000303, imgNone, 0, true});
  s.push_back({"actInterlace", U("インターレース"), U("インターレース"), U("インターレース"), colours, {}, 2000304, imgInterlace, 0, true});
  // JPEG quality rises by 5 for each tag: tag 20 is 10%, tag 38 is 100%. The accelerators run from
  // A to S. ActionName repeats the same formula, so both have to change together.
  for (int t = 20; t <= 38; ++t) {
    int q = 5 * t - 90;
    QChar letter('A' + (t - 20));
    s.push_back({nullptr, U("JPEG %1%(&%2)").arg(q).arg(letter), QString::number(q), U("JPEG %1%").arg(q), jpeg, {},
                 2000401, imgNone, t, true});
  }
  s.push_back({"actProgressive", U("プログレッシブJPEG"), U("P-JPG"), U("プログレッシブJPEG"), jpeg, {}, 2000402, imgNone, 0, true});
  // WebP and AVIF in the same steps as JPEG, with the same accelerator letters; lossless WebP last.
  for (int t = kFirstWebpTag; t <= kLastAvifTag; ++t) {
    // The tag range has gaps. A skipped tag still uses up its letter, because the letter is
    // counted from the codec's first tag and not from the rows added.
    if (VariantKind(t) == TVariantKind::Unused) continue;
    const QString name = QString::fromStdString(CodecName(t));
    const bool isWebp = t <= kWebpLosslessTag;
    // A codec tag without a quality is the lossless one and gets a word in place of the
    // percentage.
    const std::optional<int> q = CodecQuality(t);
    const QString step = q ? QStringLiteral("%1%").arg(*q) : U("ロスレス");
    QChar letter('A' + (t - (isWebp ? kFirstWebpTag : kFirstAvifTag)));
    s.push_back({nullptr, name + ' ' + step + QStringLiteral("(&%1)").arg(letter), q ? QString::number(*q) : U("ロスレス"),
                 name + ' ' + step, isWebp ? webp : avif, {}, isWebp ? 2000501 : 2000511, imgNone, t, true});
  }
  s.push_back({"actBackgroundPngSize", U("PNGサイズを裏で計算"), {}, U("変換後に PNG サイズを裏で計算し、分かったものから表示"),
               settings, {}, 2000601, imgNone, 0, true});
  s.push_back({"actShowPsnr", U("画質 (PSNR) を表示"), {}, U("サイズの後に画質 (PSNR) を表示"), settings, {}, 2000601,
               imgNone, 0, true});
  s.push_back({"actOptimize", U("ファイルを最適化"), {}, U("同じ画素のまま PNG と JPEG のファイルを小さくする (時間がかかります)"),
               settings, {}, 2000601, imgNone, 0, true});
  // Checkable although it opens a dialog: the check tells that a floor is set. Choosing the entry
  // flips the check, so the command's handler has to set it again from the engine afterwards.
  s.push_back({"actMinPsnr", U("画質の下限 (PSNR)..."), {},
               U("PSNR が下限に届くパネルのうち、ファイルがもっとも小さいものに ★ を付ける"), settings, {}, 2000601,
               imgNone, 0, true});
  s.push_back({"actAutoOrient", U("撮影時の向きに回転"), {}, U("開く画像を EXIF の向きに合わせて回転 (次に開く画像から)"),
               settings, {}, 2000601, imgNone, 0, true});
  s.push_back({"actColourManagement", U("カラープロファイルを適用"), {},
               U("開く画像の埋め込みプロファイルの色を sRGB に変換 (次に開く画像から)"), settings, {}, 2000601, imgNone, 0,
               true});
  s.push_back({"actKeepAlpha", U("透明部分を残す"), {}, U("開く画像の透明な部分と半透明な部分を残す (次に開く画像から)"),
               settings, {}, 2000601, imgNone, 0, true});
  s.push_back({"actOption", U("環境設定(&O)..."), {}, U("環境設定"), settings, {}, 2000601, imgNone, 0, false});
  s.push_back({"actHelpContents", U("目次(&C)"), {}, U("目次"), help, {}, 2000701, imgNone, 0, false});
  s.push_back({"actH1", U("Pikraのホームページ(&H)"), {}, U("Pikraのホームページ"), help, {}, 2000702, imgNone, 0, false});
  s.push_back({"actAbout", U("バージョン情報(&A)..."), {}, U("バージョン情報"), help, {}, 2000703, imgNone, 0, false});
  return s;
}

// The name under which the controller and the action hash find an action. The tests go from the
// highest tag range down, so each needs only its lower bound. Lossless WebP is tested first
// because it has no quality for the lines below to read. Tag 25 becomes actJPEG35.
QString ActionName(const TActionSpec& spec) {
  if (spec.name) return QString::fromUtf8(spec.name);
  if (spec.tag == kWebpLosslessTag) return QStringLiteral("actWebPLossless");
  if (spec.tag >= kFirstAvifTag) return QStringLiteral("actAVIF%1").arg(*CodecQuality(spec.tag));
  if (spec.tag >= kFirstWebpTag) return QStringLiteral("actWebP%1").arg(*CodecQuality(spec.tag));
  if (spec.tag >= kFirstJpegTag) return QStringLiteral("actJPEG%1").arg(5 * spec.tag - 90);
  return QStringLiteral("actCol%1").arg(spec.tag);
}

// Draws one 16 × 16 picture of the image list.
void DrawImage(QPainter& p, TMenuImage image) {
  // Coordinates ending in .5 put the middle of a stroke on pixel centres, which keeps thin
  // outlines sharp under antialiasing.
  p.setRenderHint(QPainter::Antialiasing);
  QPen dark(QColor(40, 40, 40), 1.2);
  switch (image) {
    case imgOpen:
      p.setPen(dark);
      p.setBrush(QColor(240, 200, 90));
      p.drawPolygon(QPolygonF({QPointF(1.5, 4.5), QPointF(6, 4.5), QPointF(7.5, 6), QPointF(14.5, 6),
                               QPointF(14.5, 13.5), QPointF(1.5, 13.5)}));
      break;
    case imgPaste:
      p.setPen(dark);
      p.setBrush(QColor(190, 150, 100));
      p.drawRect(QRectF(2.5, 2.5, 10, 12));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(6.5, 5.5, 7, 9));
      break;
    // Both zoom pictures share the lens, the handle and the horizontal bar; only zooming in adds
    // the upright that makes a plus.
    case imgZoomIn:
    case imgZoomOut:
      p.setPen(QPen(QColor(40, 40, 40), 1.6));
      p.setBrush(QColor(210, 235, 255));
      p.drawEllipse(QRectF(1.5, 1.5, 9, 9));
      p.drawLine(QPointF(9.5, 9.5), QPointF(14.5, 14.5));
      p.drawLine(QPointF(3.5, 6), QPointF(8.5, 6));
      if (image == imgZoomIn) p.drawLine(QPointF(6, 3.5), QPointF(6, 8.5));
      break;
    case imgSize:
      p.setPen(dark);
      p.setBrush(QColor(200, 230, 200));
      p.drawRect(QRectF(1.5, 5.5, 8, 8));
      // The outer frame is drawn last and without a brush, otherwise it would cover the filled
      // small rectangle.
      p.setBrush(Qt::NoBrush);
      p.drawRect(QRectF(1.5, 1.5, 13, 12));
      break;
    case imgRange:
      p.setPen(QPen(QColor(40, 40, 40), 1, Qt::DotLine));
      p.drawRect(QRectF(2.5, 2.5, 11, 11));
      p.fillRect(QRectF(5, 5, 6, 6), QColor(80, 140, 220));
      break;
    case imgInterlace:
      // The step of 3 changes y between even and odd, so the five bars at 2, 5, 8, 11 and 14
      // alternate between light and dark.
      for (int y = 2; y < 15; y += 3) p.fillRect(QRectF(2, y, 12, 1.5), y % 2 ? QColor(60, 60, 60) : QColor(150, 150, 150));
      break;
    case imgCopy:  // two sheets, one over the other
      p.setPen(dark);
      p.setBrush(QColor(230, 230, 230));
      p.drawRect(QRectF(1.5, 1.5, 8, 10));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(6.5, 4.5, 8, 10));
      break;
    case imgSave:  // a disk with its label and shutter
      p.setPen(dark);
      p.setBrush(QColor(80, 120, 200));
      p.drawRect(QRectF(1.5, 1.5, 13, 13));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(4.5, 1.5, 7, 5));
      p.fillRect(QRectF(4, 10, 8, 4.5), QColor(210, 210, 210));
      break;
    case imgNone:
      break;
  }
}

}  // namespace

// Built on the first call and kept until the program ends, so callers may hold references to the
// rows.
const std::vector<TActionSpec>& MainActionSpecs() {
  static const std::vector<TActionSpec> specs = BuildSpecs();
  return specs;
}

QIcon MenuIcon(TMenuImage image) {
  if (image == imgNone) return {};
  QPixmap pixmap(16, 16);
  // A new pixmap has undefined contents; without this fill the area around the drawing would show
  // garbage.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  DrawImage(painter, image);
  return QIcon(pixmap);
}

// Works from the table alone, so a new command needs a row there before the controller can connect
// it by name. The owner deletes the actions; the hash only points to them.
QHash<QString, QAction*> CreateMainActions(QObject* owner) {
  QHash<QString, QAction*> actions;
  for (const TActionSpec& spec : MainActionSpecs()) {
    auto* action = new QAction(spec.caption, owner);
    QString name = ActionName(spec);
    action->setObjectName(name);
    // Only the ampersand is removed, not the accelerator letter: "終了(&X)" becomes "終了(X)".
    action->setIconText(spec.buttonText.isEmpty() ? QString(spec.caption).remove(QStringLiteral("&")) : spec.buttonText);
    action->setToolTip(spec.hint);
    action->setStatusTip(spec.hint);
    action->setShortcut(spec.shortcut);
    action->setCheckable(spec.checkable);
    action->setIcon(MenuIcon(spec.image));
    // The controller finds variant actions by this value; it is 0 for the other commands, which
    // are found by name.
    action->setData(spec.tag);
    action->setProperty("category", spec.category);
    action->setProperty("helpContext", spec.helpContext);
    // Names have to be unique, as a second insert under the same name would replace the first
    // action in the hash.
    actions.insert(name, action);
  }
  return actions;
}
