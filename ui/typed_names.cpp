/*
 * Converts file names between a prompt's CP437 bytes and the locale's; when a path has no CP437
 * form, typedNameOfPath gives an empty text.
 */
#include "ui/typed_names.h"

#include "platform/terminal/cp437.h"
#include "state/screen_model.h"

std::string pathOfTypedName(std::string_view typed) {
    return cp437InLocale(typed, screenModel.localeCharacters);
}

std::string typedNameOfPath(std::string_view path) {
    return cp437FromLocale(path, screenModel.localeCharacters).value_or("");
}

std::string shownName(std::string_view path) {
    return cp437FromLocale(path, screenModel.localeCharacters).value_or(std::string(path));
}
