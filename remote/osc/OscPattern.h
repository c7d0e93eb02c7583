#pragma once
// OSC 1.0 address patterns. A received message's address is a pattern that is
// matched against one of our fixed addresses:
//   ?        any one character
//   *        any run of characters, the empty run included
//   [abc]    one character of the set; ranges "a-z"; a leading "!" negates;
//            a "-" first or last in the set stands for itself
//   {a,b}    one of the comma-separated literal alternatives
//   other    the character itself
// A pattern with an unclosed "[" or "{" matches nothing.
#include <QString>

namespace tessaly::remote {

bool MatchOSCPattern(const QString& pattern, const QString& address);

} // namespace tessaly::remote
