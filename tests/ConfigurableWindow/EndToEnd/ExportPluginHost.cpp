#include "ConfigurableWindow/src/Bridges/OpenXMLCalc.h"

// The run's plug-in calls the sheet writer, which this program never calls itself: holding its
// address keeps it in a static build, where the program exports it for the plug-in.
[[gnu::used]] static void (*const kSheetWriterForThePlugin)(const MyFileSystemAccess::FileName_t&,
                                                            const MyArray<OpenXMLCalc::Sheet_t>&) = &OpenXMLCalc::SaveToFile;
