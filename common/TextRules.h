#pragma once

#include <QString>

// Text the server refuses to store: control characters (a line break, a tab, NUL, ESC), line and
// paragraph separators and the bidirectional controls that can make a name read differently on
// screen than it is stored. The editors test with it before they send, with the same message.
bool HasForbiddenChars(const QString &text);

// "<label>에 쓸 수 없는 문자(...)가 있습니다." as the server says it.
QString ForbiddenCharsMessage(const QString &label);
