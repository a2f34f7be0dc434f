// The help contexts of Pikra's windows, dialogs and commands. A context c opens help page
// f<c div 10000>.html at anchor <c mod 10000> (see help_frameset.h); every context below has its page
// and anchor among the help pages.
#pragma once

enum THelpContext : int {
  kHelpMainWindow = 1,
  kHelpOpenDialog = 3300,
  kHelpContents = 10000,
  kHelpMenuFile = 2000100,
  kHelpOpen = 2000101,
  kHelpSelectTwain = 2000102,
  kHelpInputTwain = 2000103,
  kHelpExit = 2000104,
  kHelpConvertFiles = 2000105,
  kHelpMenuEdit = 2000200,
  kHelpPaste = 2000203,
  kHelpZoomIn = 2000204,
  kHelpZoomOut = 2000205,
  kHelpSetRange = 2000206,
  kHelpSetSize = 2000207,
  kHelpMenuColours = 2000300,
  kHelpColours = 2000301,
  kHelpMenuJpeg = 2000400,
  kHelpJpeg = 2000401,
  kHelpMenuWebp = 2000500,
  kHelpWebp = 2000501,
  kHelpMenuAvif = 2000510,
  kHelpAvif = 2000511,
  kHelpMenuSettings = 2000600,
  kHelpOption = 2000601,
  kHelpMenuHelp = 2000700,
  kHelpHelpContents = 2000701,
  kHelpHomePage = 2000702,
  kHelpAbout = 2000703,
  kHelpPanel = 3000000,
  kHelpCopyButton = 3000010,
  kHelpSaveButton = 3000020,
  kHelpRangeDialog = 6200000,
  kHelpColourDialog = 6200100,  // the colour picker of the range dialog
  kHelpOptionDialog = 6300000,
  kHelpSizeDialog = 6500000,  // also the batch confirmation window
  kHelpConvertDialog = 6600000,
};

constexpr THelpContext kHelpContexts[] = {
    kHelpColourDialog, kHelpMainWindow, kHelpOpenDialog,   kHelpContents,     kHelpMenuFile,    kHelpOpen,
    kHelpSelectTwain,  kHelpInputTwain, kHelpExit,         kHelpConvertFiles, kHelpMenuEdit,    kHelpPaste,
    kHelpZoomIn,       kHelpZoomOut,    kHelpSetRange,     kHelpSetSize,      kHelpMenuColours, kHelpColours,
    kHelpMenuJpeg,     kHelpJpeg,       kHelpMenuWebp,     kHelpWebp,         kHelpMenuAvif,    kHelpAvif,
    kHelpMenuSettings, kHelpOption,     kHelpMenuHelp,     kHelpHelpContents,
    kHelpHomePage,     kHelpAbout,      kHelpPanel,        kHelpCopyButton,   kHelpSaveButton,  kHelpRangeDialog,
    kHelpOptionDialog, kHelpSizeDialog, kHelpConvertDialog,
};
