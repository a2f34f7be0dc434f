// Every text pikra-cli shows, in one table of English and Japanese forms, and the language of the
// run: Japanese when the locale (the first set of LC_ALL, LC_MESSAGES, LANG) names Japanese ("ja",
// "ja_JP.UTF-8"), English otherwise. The engine's own texts (batch titles, error lines, the quality
// figure) and the readers' reasons are in the same table, so that they are turned into the run's
// language too; a text the table does not know is shown as it is.
// Templates take arguments as "{1}", "{2}" …
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum class TCliLanguage : uint8_t { English, Japanese };

// The language of this run (read from the environment once).
TCliLanguage CliLanguage();

// The texts of pikra-cli itself, by their place in the table.
enum class TCliText : uint16_t {
  Usage,
  HelpCommands,
  HelpInfo,
  HelpConvert,
  HelpFormats,
  HelpVariants,
  HelpBatch,
  HelpSmallest,
  HelpHelp,
  HelpVersion,
  HelpMaxPixels,
  HelpMaxMemory,
  HelpExitCodes,
  Warning,
  Cancelled,
  UnknownOption,
  OptionNeedsValue,
  MissingArgument,
  TooManyArguments,
  NoCommand,
  UnknownCommand,
  CommandsHint,
  MaxPixelsNeedsNumber,
  MaxPixelsWhole,
  MaxMemoryNeedsBytes,
  MaxBytesNumber,
  RefineRange,
  DitherModeValues,
  RangeForm,
  TransColorForm,
  InvalidOption,
  InvalidSize,
  JobsWhole,
  UnknownCondition,
  BatchFormatValues,
  ConditionCannotBeWritten,
  ConfirmPrompt,
  ColoursValues,
  CriterionValues,
  UnknownExtension,
  QualityRange,
  LosslessNeedsWebp,
  MaxBytesNeedsFormat,
  MaxBytesChooses,
  EveryCountNeedsMaxBytes,
  EvenSmallestTakes,
  Quality10,
  Colours2,
  FormatsNoArguments,
  TagsForm,
  NotEveryVariant,
  NoVariantFits,
  DoesNothingFor,
  DoesNothingForFullColour,
  DoesNothingForCondition,
  NeedsOutDir,
  FormatDiffers,
  ClobberOrForce,
  StdinOnce,
  WouldReplaceInput,
  ExistsNoClobber,
  ReadOnlyForce,
  NoPrivateFolder,
  SameDestination,
  ListNeedsDst,
  KeepTreeNeedsRoot,
  ListOnStdinNeedsYes,
  NeedsFilesFrom,
  ListUnreadable,
  MinPsnrNeeded,
  SmallestFormats,
  NotAFolder,
  NoFileReaches,
  LabelColours,
  LabelFullColour,
  LabelPattern,
  LabelJpeg,
  LabelWebpLossless,
  ColoursCountForm,
  NeedsSmallest,
  NotWithSmallest,
  DoesNothingWithSmallest,
  SmallestWritten,
  Count
};

// The text in the run's language with "{1}", "{2}" … replaced by the arguments.
std::string Say(TCliText text, const std::vector<std::string>& args = {});

// A text that comes from the engine or a reader (in English or Japanese, possibly with names and
// numbers in it) in the run's language, when the table knows its form; otherwise unchanged.
std::string Localize(const std::string& text);
