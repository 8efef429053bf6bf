#include "options/completion_script.h"

#include "options/option_table.h"

namespace folix {

namespace {

// The dash and long words of the options whose value is valueName, as a
// case pattern ("-d|-P|--printer"); with equals, their "--name=*" forms.
std::string valuePattern(std::string_view valueName, bool equals) {
  std::string words;
  for (const OptionRow& row : optionTable()) {
    if (row.valueName != valueName) continue;
    if (!equals) {
      for (const char letter : row.dashLetters) words += (words.empty() ? "-" : "|-") + std::string(1, letter);
    }
    words += (words.empty() ? "--" : "|--") + std::string(row.longName) + (equals ? "=*" : "");
  }
  return words;
}

std::string joined(bool (*wanted)(const TextValue& word)) {
  std::string words;
  for (const TextValue& word : completionWords()) {
    if (wanted(word)) words += (words.empty() ? "" : " ") + word;
  }
  return words;
}

}  // namespace

std::string bashCompletionScript() {
  return R"(# bash completion for folix: made from its option table when it was built.

# The queues of the print server, one a line.
_folix_queues() {
  { lpstat -e 2>/dev/null || lpstat -a 2>/dev/null | cut -d' ' -f1; } | sort -u
}

_folix() {
  local line=${COMP_LINE:0:COMP_POINT}
  local word=${line##*[[:space:]]}
  local rest=${line%"$word"}
  rest=${rest%"${rest##*[![:space:]]}"}
  local prev=${rest##*[[:space:]]}
  local candidates=() kind=files lead="" value=$word q

  case $prev in
    )" + valuePattern("QUEUE", false) +
         R"() kind=queues ;;
    )" + valuePattern("FILE", false) +
         R"() kind=outputs ;;
    *)
      case $word in
        )" +
         valuePattern("QUEUE", true) +
         R"() kind=queues lead=${word%%=*}= ;;
        )" +
         valuePattern("FILE", true) +
         R"() kind=outputs lead=${word%%=*}= ;;
        -*) kind=options ;;
        /*) kind=slash ;;
      esac ;;
  esac
  value=${word#"$lead"}
  case $kind in
    queues)
      while IFS= read -r q; do candidates+=("$lead$q"); done < <(_folix_queues) ;;
    options)
      candidates=()" +
         joined([](const TextValue& w) { return w.starts_with("-"); }) +
         R"() ;;
    outputs)
      # An output is a file, a port or a queue.
      if [[ $value == lp:* ]]; then
        while IFS= read -r q; do candidates+=("${lead}lp:$q"); done < <(_folix_queues)
      else
        candidates+=("${lead}lp:" "${lead}LPT1" "${lead}LPT2")
      fi ;;
    slash)
      candidates=()" +
         joined([](const TextValue& w) { return w.starts_with("/"); }) +
         R"() ;;
  esac
  if [ $kind = files ] || [ $kind = slash ] || { [ $kind = outputs ] && [[ $value != lp:* ]]; }; then
    while IFS= read -r q; do candidates+=("$lead$q"); done < <(compgen -f -- "$value")
    compopt -o filenames 2>/dev/null
  fi

  COMPREPLY=()
  local c
  for c in "${candidates[@]}"; do
    [[ $c == "$word"* ]] && COMPREPLY+=("$c")
  done
  # Bash puts a completion in place of what follows the last word break of
  # the word (":" and "=" among them): the part up to it stays as typed.
  local cut="" ch upto i
  for ch in : =; do
    if [[ $COMP_WORDBREAKS == *"$ch"* && $word == *"$ch"* ]]; then
      upto=${word%"${word##*"$ch"}"}
      [ ${#upto} -gt ${#cut} ] && cut=$upto
    fi
  done
  for i in "${!COMPREPLY[@]}"; do COMPREPLY[i]=${COMPREPLY[i]#"$cut"}; done
  [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *[=:] ]] && compopt -o nospace 2>/dev/null
  return 0
}

complete -F _folix folix
)";
}

}  // namespace folix
