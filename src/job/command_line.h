// What the command tail says: the input name before the first "/", and the
// two-character options found anywhere in it.
#pragma once

#include "job/job.h"
#include "platform/text_value.h"

namespace folix {

// The input name of an upper-case command text: the text (leading blanks
// and NULs removed) before its first "/", blanks before that "/" included;
// empty when the text starts with "/".
TextValue nameFromCommandLine(const TextValue& commandText);

// Sets in options what each option found in commandText asks for. "/B" may
// be followed by the sheets of a section, 1 to 32; a bare "/B" means 8 and a
// number out of range the nearest allowed one.
void applyOptions(const TextValue& commandText, JobOptions& options);

// True when commandText holds "/H" or "/?".
bool asksForHelp(const TextValue& commandText);

// The names are the same when equal without trailing blanks and without
// regard to letter case.
bool sameName(const TextValue& a, const TextValue& b);

}  // namespace folix
