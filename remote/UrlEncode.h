#pragma once
// The URL encoding of the cue list sent to the web remote: letters, digits
// and ! $ ' ( ) * - . _ @ stay, a blank becomes "+", every other character
// becomes its UTF-8 bytes as "%" and two upper-case hexadecimal digits.
#include <QString>

namespace tessaly::remote {

QString UrlEncode(const QString& text);

} // namespace tessaly::remote
