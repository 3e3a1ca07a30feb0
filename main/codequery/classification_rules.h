#pragma once
// The general rules for the interpretation of the Harmonized System, as the code query
// window shows them when it opens.

#include <QString>

namespace zy {

// The six rules and the closing note, lines joined by CR LF, without a final line break.
QString ClassificationRulesText();

}  // namespace zy
