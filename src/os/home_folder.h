// "~" at the prompts, as a shell reads it.
#pragma once

#include "text/text_value.h"

namespace folix {

// The user's home folder: $HOME when it is set and not empty, else the home
// folder of the user's account; empty when neither is known.
TextValue homeFolder();

// answer with a leading "~/" (or an answer that is "~" alone, trailing blanks
// aside) standing for home; any other answer, and every answer when home is
// empty, unchanged. "~user" is not read.
TextValue withHomeFolder(const TextValue& answer, const TextValue& home);

}  // namespace folix
