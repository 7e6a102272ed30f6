// The program's own location and the rules for names that become part of a
// path.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::files {

// Absolute path of the running executable, read from /proc/self/exe.
// Empty when the link cannot be read.
std::optional<std::string> ProgramPath();

// Directory of the running executable with a trailing '/'; empty when the
// program's path cannot be read.
std::string ProgramDir();

// True when name can be used as one path component and nothing more: not
// empty, not "." or "..", no '/' and no NUL byte. Every name that comes from
// a file or a dialog passes this check before it becomes part of a path, so
// that it can never reach outside the directory it is joined to.
bool IsSingleComponent(std::string_view name);

// dir + '/' + name (no second '/' when dir already ends with one; an empty
// dir gives name alone). Empty when name is not a single component.
std::optional<std::string> JoinName(std::string_view dir, std::string_view name);

// ASCII comparison without regard to case ('A'..'Z' equal 'a'..'z'; other
// bytes must be equal). Names and profile keys are compared this way.
bool EqualNoCase(std::string_view a, std::string_view b);

}  // namespace platform::files
