/*
 * Supplies the Korean messages the program shows for service problems, and turns a Failure from
 * the service into a DbError. failureError decodes the failure through wire::takeFailure, then per
 * kind keeps the service's trimmed text or supplies a default message. For Connection and Timeout,
 * the service's text is moved from the message into the detail. Codes, server exception and
 * constraint are carried over unchanged.
 */
#include "data/RemoteErrors.h"

#include "data/GateWire.h"

namespace data::remote {

QString unreachableText(const ConnectionSettings &s)
{
    return QStringLiteral(
               "협회 서버(%1)에 연결할 수 없습니다. 네트워크와 서버 상태를 확인한 후 다시 시도하세요.")
        .arg(s.displayAddress());
}

QString restLostText()
{
    return QStringLiteral("목록의 나머지를 서버에서 받을 수 없습니다. 목록을 다시 여세요.");
}

QString refusedCertificateText(const ConnectionSettings &s)
{
    return QStringLiteral(
               "협회 서버(%1)의 인증서를 확인할 수 없어 연결하지 않았습니다. 인증서가 만료되었거나 "
               "설정된 인증서와 다릅니다. 설정 파일의 [Server] Certificate 값을 협회 사무국에 "
               "확인하세요.")
        .arg(s.displayAddress());
}

QString serverFailedText()
{
    return QStringLiteral(
        "서버에서 요청을 처리하지 못했습니다. 자세한 내용은 프로그램 기록 파일에 남겼습니다.");
}

DbError connectionError(const QString &message, const QString &detail)
{
    // The error has no codes, and the detail goes only where the caller passes one.
    return DbError(message, DbError::Kind::Connection, {}, detail);
}

bool isKorean(const QString &text)
{
    // Each UTF-16 unit is tested against the Hangul syllables block, and a single syllable is
    // enough. Text made only of jamo or Hanja counts as not Korean.
    for (QChar c : text)
        if (c.unicode() >= 0xAC00 && c.unicode() <= 0xD7A3)
            return true;
    return false;
}

DbError failureError(const vorn::gate::v1::Failure &f, const ConnectionSettings &s)
{
    const DbError said = wire::takeFailure(f);
    // Trimming makes a whitespace-only text count as empty, so the kind's default message is used
    // instead.
    QString message = said.message().trimmed();
    QString detail;
    switch (said.kind()) {
    case DbError::Kind::Connection:
        message = unreachableText(s);
        // The service's untrimmed text is kept in the detail for the log.
        detail = QStringLiteral("service: ") + said.message();
        break;
    case DbError::Kind::Timeout:
        message.clear(); // the Connection words the timeout
        detail = QStringLiteral("service: ") + said.message();
        break;
    case DbError::Kind::Server:
        if (message.isEmpty())
            message = serverFailedText();
        break;
    case DbError::Kind::Input:
        if (message.isEmpty())
            message = QStringLiteral("서버가 입력한 값을 받아들이지 않았습니다.");
        break;
    case DbError::Kind::Conflict:
        if (message.isEmpty())
            message = QStringLiteral("다른 사용자가 같은 자료를 고치고 있습니다. 잠시 후 다시 하세요.");
        break;
    case DbError::Kind::Refused:
        if (message.isEmpty())
            message = QStringLiteral("서버가 요청을 거절했습니다.");
        break;
    case DbError::Kind::NotFound:
        if (message.isEmpty())
            message = QStringLiteral("이미 삭제된 자료입니다. 목록을 새로 고칩니다.");
        break;
    case DbError::Kind::Cancelled: // never sent: a failure the service does not know
        message = serverFailedText();
        break;
    }
    // The DbError is rebuilt because its message and detail cannot simply be taken over from the
    // decoded one.
    DbError e(message, said.kind(), said.codes(), detail);
    e.setServerException(said.serverException());
    e.setConstraint(said.constraint());
    return e;
}

} // namespace data::remote
