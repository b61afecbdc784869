/*
 * Turns a Firebird status vector into a Failure and gives that Failure its meaning for the
 * program. readStatus walks the vector once and collects the error codes, the string arguments,
 * the engine's formatted text, a raised VORN_ exception with its text, and the constraint named
 * after a key violation. The classifiers (saysLinkLost, saysConflict, isConflict) and translate
 * only read that Failure, so they can run later on any thread. translate picks one DbError kind
 * and one Korean message by the first check that matches, and keeps the engine's text as the
 * error's detail.
 */
#include "data/fb/FbStatus.h"

#include "data/fb/FbClient.h"

#include <iterator>

#include <ibase.h>

using namespace Firebird;

namespace data::fb {

namespace {

// Codes that mean the link to the server is gone or was refused. isc_login and
// isc_wirecrypt_incompatible are also in this list, so translate has to test for them first to
// give them their own messages.
const qint64 kConnectionLost[] = {
    isc_network_error, isc_net_read_err, isc_net_write_err,         isc_lost_db_connection, isc_shutdown,
    isc_att_shutdown,  isc_conn_lost,    isc_net_connect_err,       isc_unavailable,        isc_bad_db_handle,
    isc_io_error,      isc_login,        isc_wirecrypt_incompatible};
// Lock and update conflicts that saysConflict reports. isConflict adds two more wordings of the
// same conflict to these.
const qint64 kConflict[] = {isc_deadlock, isc_lock_conflict, isc_update_conflict, isc_lock_timeout};

// Linear scan that returns true on the first listed code found in codes. An empty codes list
// always gives false.
bool anyOf(const QList<qint64> &codes, const qint64 *list, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        if (codes.contains(list[i]))
            return true;
    return false;
}

} // namespace

// Each entry in the vector is a tag followed by its arguments. A gds code or a string takes two
// slots, a counted C string takes three (tag, length, pointer), and any other tag is skipped as
// two slots. The loop ends at isc_arg_end, and it does nothing when the vector pointer is null.
Failure readStatus(IStatus *status)
{
    Failure f;
    const intptr_t *v = status->getErrors();
    // The gds code most recently read, so that a string can be tied to the code it follows.
    qint64 lastCode = 0;
    while (v && *v != isc_arg_end) {
        switch (v[0]) {
        case isc_arg_gds:
            lastCode = qint64(v[1]);
            f.codes << lastCode;
            v += 2;
            break;
        case isc_arg_string:
        case isc_arg_interpreted:
        // SQL state strings are read but not kept, so f.strings holds only the message arguments.
        case isc_arg_sql_state: {
            const QString s = QString::fromUtf8(reinterpret_cast<const char *>(v[1]));
            if (v[0] != isc_arg_sql_state) {
                f.strings << s;
                // Only the first string after a unique-key or foreign-key code is taken as the
                // constraint's name. Later strings stay in f.strings only.
                if ((lastCode == isc_unique_key_violation || lastCode == isc_foreign_key) &&
                    f.constraint.isEmpty())
                    f.constraint = s;
            }
            v += 2;
            break;
        }
        case isc_arg_cstring:
            f.strings << QString::fromUtf8(reinterpret_cast<const char *>(v[2]), int(v[1]));
            v += 3;
            break;
        default:
            v += 2;
            break;
        }
    }
    // The formatted text is cut at the buffer's size; the codes and strings above are not.
    char buf[4096];
    master()->getUtilInterface()->formatStatus(buf, sizeof buf, status);
    f.text = QString::fromUtf8(buf).trimmed();
    // A user exception: isc_except, its number, then its name and its text as strings.
    if (f.codes.contains(isc_except)) {
        // Takes the first string that starts with VORN_ as the exception's name. The next string
        // is its text unless it is a trace line. Example: strings ["VORN_NOT_FOUND", "gone", "At
        // procedure 'P' line: 3"] give exception VORN_NOT_FOUND and text "gone".
        for (int i = 0; i < f.strings.size(); ++i) {
            if (f.strings[i].startsWith(QLatin1String("VORN_"))) {
                f.exception = f.strings[i];
                if (i + 1 < f.strings.size() && !f.strings[i + 1].startsWith(QLatin1String("At ")))
                    f.exceptionText = f.strings[i + 1];
                break;
            }
        }
    }
    return f;
}

// Another user's change in the way. Firebird 3 words a row that a concurrent transaction erased
// and committed while a statement was between finding it and writing it in its own ways ("cannot
// update erased record" as isc_random, "no current record for fetch operation"): the same
// conflict, which running the statement again resolves.
bool isConflict(const Failure &f)
{
    // The plain conflict codes, a missing current record, or isc_random carrying exactly the
    // erased-record wording.
    return anyOf(f.codes, kConflict, std::size(kConflict)) || f.codes.contains(isc_no_cur_rec) ||
           (f.codes.contains(isc_random) && f.strings.contains(QLatin1String("cannot update erased record")));
}

// The checks run in order and the first match wins. Login and wire-encryption failures come before
// the general lost-link list because both codes are also in that list. A VORN_ exception comes
// before the conflict and key checks, so a procedure's own refusal keeps the procedure's text.
DbError translate(const Failure &f, const ConnectionSettings &s)
{
    const QString where = s.displayAddress();
    DbError::Kind kind = DbError::Kind::Server;
    QString message;
    if (f.codes.contains(isc_login)) {
        kind = DbError::Kind::Connection;
        message = QStringLiteral("데이터베이스 서버(%1)가 접속을 거부했습니다. 사용자 이름과 비밀번호 설정을 "
                                 "확인하세요.")
                      .arg(where);
    } else if (f.codes.contains(isc_wirecrypt_incompatible)) {
        kind = DbError::Kind::Connection;
        message = QStringLiteral("데이터베이스 서버(%1)와 암호화된 연결을 맺을 수 없습니다. 서버 설정을 "
                                 "협회 사무국에 문의하세요.")
                      .arg(where);
    } else if (anyOf(f.codes, kConnectionLost, std::size(kConnectionLost))) {
        kind = DbError::Kind::Connection;
        message = QStringLiteral("데이터베이스 서버(%1)에 연결할 수 없습니다. 네트워크와 서버 상태를 확인한 "
                                 "후 다시 시도하세요.")
                      .arg(where);
    } else if (f.codes.contains(isc_no_priv)) {
        kind = DbError::Kind::Refused;
        message = QStringLiteral(
                      "이 작업을 할 권한이 없습니다. 접속한 로그인(%1)의 권한을 협회 사무국에 확인하세요.")
                      .arg(s.user);
    } else if (f.codes.contains(isc_cancelled)) {
        // A cancelled statement gets no message of its own here; the general text set at the end
        // is used.
        kind = DbError::Kind::Timeout;
    } else if (!f.exception.isEmpty()) {
        kind =
            f.exception == QLatin1String("VORN_NOT_FOUND") ? DbError::Kind::NotFound : DbError::Kind::Refused;
        // VORN_NOT_FOUND becomes NotFound. Any other VORN_ name becomes Refused, with a generic
        // refusal text when the exception carried none.
        message = f.exceptionText.isEmpty() ? QStringLiteral("서버가 요청을 거절했습니다.") : f.exceptionText;
    } else if (isConflict(f)) {
        kind = DbError::Kind::Conflict;
        message = QStringLiteral("다른 사용자가 같은 자료를 고치고 있습니다. 잠시 후 다시 하세요.");
    } else if (f.codes.contains(isc_foreign_key)) {
        // Our procedures meet a foreign key only when the row they hang on is gone.
        kind = DbError::Kind::NotFound;
        message = QStringLiteral("이미 삭제된 자료입니다. 목록을 새로 고칩니다.");
    } else if (f.codes.contains(isc_unique_key_violation) || f.codes.contains(isc_no_dup)) {
        message = QStringLiteral("이미 등록된 자료와 겹쳐 저장하지 못했습니다.");
    }
    // Reached by every case that set no message, including cancellation and any unlisted code.
    if (message.isEmpty())
        message = QStringLiteral("서버에서 요청을 처리하지 못했습니다. 자세한 내용은 프로그램 기록 파일에 "
                                 "남겼습니다.");
    // The user sees message; the codes and the engine's text travel along for logging.
    DbError e(message, kind, f.codes, f.text);
    e.setServerException(f.exception);
    e.setConstraint(f.constraint);
    return e;
}

bool saysLinkLost(const Failure &f)
{
    return anyOf(f.codes, kConnectionLost, std::size(kConnectionLost));
}

bool saysConflict(const Failure &f)
{
    return anyOf(f.codes, kConflict, std::size(kConflict));
}

// Returns true if a trace line names the procedure in single quotes, and also returns true if
// there are no trace lines at all. Example: traces "At procedure 'A'…" and "At procedure 'B'…"
// give true for B and false for C; with no "At " strings the result is true for any name.
bool raisedWithin(const Failure &f, const QString &name)
{
    bool traced = false;
    for (const QString &s : f.strings) {
        if (!s.startsWith(QLatin1String("At ")))
            continue;
        traced = true;
        if (s.contains(QLatin1Char('\'') + name + QLatin1Char('\'')))
            return true;
    }
    return !traced;
}

} // namespace data::fb
