/*
 * Checks, after a load run, what the database holds against what the clients reported, and
 * produces one Invariant per property. checkInvariants reads the load's entries from both entry
 * tables, all team members and any key held by more than one entry through AdminLink. It indexes
 * the run's records by client, by written marker and by key, then builds each check with a
 * Findings collector that counts violations and keeps a few examples. Names written by clients
 * carry a marker that parse splits to find the writing client, which ties every stored row back to
 * that client's records. Some results are informational rather than pass or fail. The checks for
 * the gateway and for fault modes are added only when the run used them.
 */
#include "load/Check.h"

#include "data/DbError.h"
#include "load/AdminLink.h"
#include "load/ServerProcess.h"

#include <QHash>
#include <QMultiHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace load {

namespace {

// An entry of the load's teams as the database holds it.
struct Stored
{
    Area area = Area::Sparring;
    int id = 0;
    QString guid;
    QString name;
    int owner = 0; // official or dojang
    int school = 0;
    bool categoryOk = false; // a category of the competition and of the entry's kind
    bool priceOk = false;
    bool team = false;
    // Kept as the engine's text and used only in messages.
    QString price, categoryPrice;
    int number = 0; // A_IDX
};

struct Member
{
    int id = 0;
    QString guid;
    QString name;
    int entryId = 0; // 0: no entry holds the key
    // The dojang of the entry found by key; 0 when no entry matches, because null reads as empty
    // text.
    int entryOwner = 0;
};

// What a client wrote into a name: a for an add, e for an edit, the client, the client's sequence
// number, and for a team member its place.
struct Marker
{
    bool valid = false;
    QString write; // the marker without the member's place
    int client = -1;
};

Marker parse(const QString &name)
{
    // Example: "a0A0012m3" matches, and its client "0A" read in base 36 is 10; a name of any other
    // form gives valid false and client -1.
    static const QRegularExpression form(QStringLiteral("^([ae])([0-9A-Z]{2})([0-9A-Z]{4})(m\\d)?$"));
    const QRegularExpressionMatch m = form.match(name);
    Marker k;
    if (!m.hasMatch())
        return k;
    k.valid = true;
    k.write = m.captured(1) + m.captured(2) + m.captured(3);
    k.client = m.captured(2).toInt(nullptr, 36);
    return k;
}

// Collects the violations of one invariant with a few examples.
class Findings
{
public:
    void add(const QString &what)
    {
        // Only the first four violations are kept as examples, but m_count counts every one.
        if (m_examples.size() < 4)
            m_examples << what;
        ++m_count;
    }
    Invariant result(const QString &name, const QString &whenOk) const
    {
        Invariant i;
        i.name = name;
        i.ok = m_count == 0;
        // With 6 violations the detail reads "6 violations, e.g. " followed by the first four
        // examples joined by "; ".
        i.detail =
            i.ok ? whenOk : QStringLiteral("%1 violations, e.g. %2").arg(m_count).arg(m_examples.join(u"; "));
        return i;
    }

private:
    int m_count = 0;
    QStringList m_examples;
};

bool isWrite(Op op)
{
    // Only these four ops count as writes; the fault check uses this to ask whether a client saved
    // anything after the fault.
    return op == Op::Add || op == Op::Edit || op == Op::Delete || op == Op::Renumber;
}

QString areaName(Area a)
{
    return a == Area::Sparring ? QStringLiteral("sparring") : QStringLiteral("pumsae");
}

QString ids(const QVector<Team> &teams)
{
    QStringList out;
    for (const Team &t : teams)
        out << QString::number(t.id);
    // An empty team list gives "0" so the IN clause is still valid SQL.
    return out.isEmpty() ? QStringLiteral("0") : out.join(u',');
}

QVector<Stored> readEntries(AdminLink &admin, const Fixture &fixture)
{
    QVector<Stored> out;
    // Both queries return eleven columns in the same order so one loop can fill Stored. Sparring
    // puts DIRECTOR_ID as owner and SCHOOL_ID as school; pumsae puts SCHOOL_ID as owner, 0 as
    // school and K_GROUP as the team flag. The LEFT JOIN keeps entries without a category; their
    // IIF comparisons with null take the else branch, so categoryOk and priceOk are false.
    const QVector<QStringList> sparring = admin.rows(
        QStringLiteral("SELECT A.ID, A.A_GUID, A.A_NAME, A.DIRECTOR_ID, A.SCHOOL_ID, "
                       "IIF(K.C_ID = A.COMPET_ID AND K.K_KIND = 0, 1, 0), IIF(A.A_PRICE = K.UPRICE, 1, 0), "
                       "0, A.A_PRICE, K.UPRICE, A.A_IDX "
                       "FROM APPLIED_ATHLETE A LEFT JOIN APPLIED_KIND K ON K.ID = A.PLAYER_GROUP "
                       "WHERE A.DIRECTOR_ID IN (%1)")
            .arg(ids(fixture.officials)));
    const QVector<QStringList> pumsae = admin.rows(
        QStringLiteral("SELECT A.ID, A.A_GUID, A.A_NAME, A.SCHOOL_ID, 0, "
                       "IIF(K.C_ID = A.COMPET_ID AND K.K_KIND = 1, 1, 0), IIF(A.A_PRICE = K.UPRICE, 1, 0), "
                       "K.K_GROUP, A.A_PRICE, K.UPRICE, A.A_IDX "
                       "FROM APPLIED_ATHLETE2 A LEFT JOIN APPLIED_KIND K ON K.ID = A.PLAYER_GROUP "
                       "WHERE A.SCHOOL_ID IN (%1)")
            .arg(ids(fixture.dojangs)));
    // Sparring rows come first in the result, then pumsae rows.
    for (const auto &[area, rows] : {std::pair{Area::Sparring, sparring}, std::pair{Area::Pumsae, pumsae}}) {
        for (const QStringList &r : rows) {
            Stored s;
            s.area = area;
            s.id = r[0].toInt();
            s.guid = r[1];
            s.name = r[2];
            s.owner = r[3].toInt();
            s.school = r[4].toInt();
            // Flags are compared as text because rows() returns every value as text.
            s.categoryOk = r[5] == QLatin1String("1");
            s.priceOk = r[6] == QLatin1String("1");
            s.team = r[7] == QLatin1String("1");
            s.price = r[8];
            s.categoryPrice = r[9];
            // A null A_IDX reads as empty text, which toInt turns into 0.
            s.number = r[10].toInt();
            out << s;
        }
    }
    return out;
}

QVector<Member> readMembers(AdminLink &admin)
{
    QVector<Member> out;
    // Reads every member in the table, not only the load's; a member whose key no pumsae entry
    // holds gets a null E.ID, read as 0.
    const QVector<QStringList> rows = admin.rows(
        QStringLiteral("SELECT M.ID, M.A_GUID, M.A_NAME, E.ID, E.SCHOOL_ID FROM APPLIED_TEAM_ATHLETE M "
                       "LEFT JOIN APPLIED_ATHLETE2 E ON E.A_GUID = M.A_GUID"));
    for (const QStringList &r : rows) {
        Member m;
        m.id = r[0].toInt();
        m.guid = r[1];
        m.name = r[2];
        m.entryId = r[3].toInt();
        m.entryOwner = r[4].toInt();
        out << m;
    }
    return out;
}

QString seconds(qint64 ns)
{
    // Example: 1234567890 ns gives "1.23".
    return QString::number(double(ns) / 1e9, 'f', 2);
}

} // namespace

QVector<Invariant> checkInvariants(AdminLink &admin, const Fixture &fixture, const Result &result)
{
    const QVector<Record> &records = result.records;
    const QVector<Stored> entries = readEntries(admin, fixture);
    const QVector<Member> members = readMembers(admin);
    // Counts keys over both entry tables together, so a key shared by a sparring and a pumsae
    // entry is found too; null keys are left out.
    const QVector<QStringList> sharedKeys = admin.rows(QStringLiteral(
        "SELECT G, COUNT(*) FROM (SELECT A_GUID AS G FROM APPLIED_ATHLETE UNION ALL "
        "SELECT A_GUID FROM APPLIED_ATHLETE2) WHERE G IS NOT NULL GROUP BY G HAVING COUNT(*) > 1"));

    // insert overwrites, so the last record of each client is the one kept.
    QHash<int, const Record *> clientTeam; // any record of the client names its team
    // If two records share a marker, the later one is kept.
    QHash<QString, const Record *> writes; // add and edit by the marker they wrote
    // Holds every add, edit and delete of each entry key, so the checks below can trace what
    // happened to an entry.
    QMultiHash<QString, const Record *> byGuid;
    for (const Record &r : records) {
        clientTeam.insert(r.client, &r);
        if ((r.op == Op::Add || r.op == Op::Edit) && !r.marker.isEmpty())
            writes.insert(r.marker, &r);
        if (!r.guid.isEmpty() && (r.op == Op::Add || r.op == Op::Edit || r.op == Op::Delete))
            byGuid.insert(r.guid, &r);
    }
    QHash<QString, const Stored *> stored;
    for (const Stored &s : entries)
        stored.insert(s.guid, &s);
    // True when some delete of the key did not fail, so the entry's absence may be explained.
    auto deletedOrMaybe = [&](const QString &guid) {
        const QList<const Record *> rs = byGuid.values(guid);
        return std::any_of(rs.begin(), rs.end(), [](const Record *r) {
            return r->op == Op::Delete && r->outcome != Outcome::Failed;
        });
    };
    QVector<Invariant> out;

    // Keys: unique over both entry tables, present, and never shared by two clubs' entries.
    {
        Findings f;
        for (const QStringList &k : sharedKeys)
            f.add(QStringLiteral("key %1 held by %2 entries").arg(k[0], k[1]));
        for (const Stored &s : entries) {
            // Only the key's length is checked; a null key reads as empty text and fails the
            // check.
            if (s.guid.size() != 17)
                f.add(QStringLiteral("%1 entry %2 has the key '%3'")
                          .arg(areaName(s.area))
                          .arg(s.id)
                          .arg(s.guid));
            const Marker m = parse(s.name);
            const Record *writer = clientTeam.value(m.client);
            // An unmatched name gives client -1, and the entry is reported whenever the name is
            // invalid or has no writer. Otherwise the writer's area and club must equal the
            // entry's.
            if (!m.valid || !writer)
                f.add(QStringLiteral("%1 entry %2 holds '%3', which no client wrote")
                          .arg(areaName(s.area))
                          .arg(s.id)
                          .arg(s.name));
            else if (writer->area != s.area || writer->owner != s.owner)
                f.add(QStringLiteral("%1 entry %2 of club %3 holds '%4', written by a client of club %5")
                          .arg(areaName(s.area))
                          .arg(s.id)
                          .arg(s.owner)
                          .arg(s.name)
                          .arg(writer->owner));
        }
        for (const Record &r : records) {
            if (r.op != Op::Add || r.guid.isEmpty())
                continue;
            // Reports a key added by one club that now sits under another club's entry, whatever
            // name that entry holds.
            if (const Stored *s = stored.value(r.guid); s && (s->area != r.area || s->owner != r.owner))
                f.add(QStringLiteral("key %1 added by club %2 is held by club %3's entry %4")
                          .arg(r.guid)
                          .arg(r.owner)
                          .arg(s->owner)
                          .arg(s->id));
        }
        out << f.result(
            QStringLiteral("no shared keys"),
            QStringLiteral("%1 entries, every key unique and its own club's").arg(entries.size()));
    }

    // Team members: every one under an entry, and under an entry of the dojang that wrote it.
    {
        Findings f;
        int ours = 0;
        QSet<int> dojangs;
        for (const Team &t : fixture.dojangs)
            dojangs.insert(t.id);
        for (const Member &m : members) {
            // Members without an entry are reported across the whole table, including those
            // outside the load's dojangs.
            if (m.entryId == 0) {
                f.add(QStringLiteral("member %1 '%2' has no entry (key %3)").arg(m.id).arg(m.name, m.guid));
                continue;
            }
            // Members of entries outside the load's dojangs are not checked further and not
            // counted.
            if (!dojangs.contains(m.entryOwner))
                continue;
            ++ours;
            const Marker k = parse(m.name);
            const Record *writer = clientTeam.value(k.client);
            // Members exist only under pumsae entries, so the writer must be a pumsae client of
            // the entry's own dojang.
            if (!k.valid || !writer || writer->area != Area::Pumsae || writer->owner != m.entryOwner)
                f.add(QStringLiteral("member '%1' under dojang %2's entry %3 was not written by that dojang")
                          .arg(m.name)
                          .arg(m.entryOwner)
                          .arg(m.entryId));
        }
        out << f.result(QStringLiteral("no orphan or foreign team members"),
                        QStringLiteral("%1 members of the load's teams, none without its entry").arg(ours));
    }

    // Whole teams: a team's members are exactly those its last saved write stored with it.
    {
        Findings f;
        QMultiHash<QString, QString> memberNames;
        for (const Member &m : members)
            memberNames.insert(m.guid, m.name);
        int teams = 0;
        for (const Stored &s : entries) {
            if (s.area != Area::Pumsae)
                continue;
            // The entry's full name is the marker its writer recorded, so it finds the write that
            // stored this text.
            const Record *w = writes.value(s.name);
            if (!w)
                continue; // reported under the keys
            QStringList expected;
            // Example: a write that recorded 2 members for the entry "a0A0012" expects "a0A0012m1"
            // and "a0A0012m2"; the stored names are sorted so table order does not matter.
            for (int i = 1; i <= w->members; ++i)
                expected << s.name + QStringLiteral("m%1").arg(i);
            QStringList actual = memberNames.values(s.guid);
            std::sort(actual.begin(), actual.end());
            // teams counts entries flagged as teams even when their members differ. An entry whose
            // write recorded 0 members must have none.
            if (s.team)
                ++teams;
            if (actual != expected)
                f.add(QStringLiteral("entry %1 '%2' has members [%3], its write stored [%4]")
                          .arg(s.id)
                          .arg(s.name, actual.join(u','), expected.join(u',')));
        }
        out << f.result(QStringLiteral("whole teams"),
                        QStringLiteral("%1 teams, each with exactly the members written with it").arg(teams));
    }

    // Fees.
    {
        Findings f;
        for (const Stored &s : entries) {
            // A missing category is reported on its own; the price is compared only when the
            // category matches.
            if (!s.categoryOk)
                f.add(QStringLiteral("%1 entry %2 has no category of its kind")
                          .arg(areaName(s.area))
                          .arg(s.id));
            else if (!s.priceOk)
                f.add(QStringLiteral("%1 entry %2 costs %3, its category %4")
                          .arg(areaName(s.area))
                          .arg(s.id)
                          .arg(s.price, s.categoryPrice));
        }
        out << f.result(QStringLiteral("every fee equals its category's price"),
                        QStringLiteral("%1 entries").arg(entries.size()));
    }

    // Entry counts per team, and each entry's fate as its clients were told it.
    {
        Findings f;
        struct Count
        {
            int stored = 0, added = 0, addedMaybe = 0, deleted = 0, deletedMaybe = 0;
        };
        QHash<QString, Count> teams;
        // Lists are keyed like "sparring 12/34"; pumsae entries read school 0.
        auto teamKey = [](Area a, int owner, int school) {
            return QStringLiteral("%1 %2/%3").arg(areaName(a)).arg(owner).arg(school);
        };
        for (const Stored &s : entries)
            ++teams[teamKey(s.area, s.owner, s.school)].stored;
        QHash<QString, int> deletes;
        for (const Record &r : records) {
            if (r.op != Op::Add && r.op != Op::Delete)
                continue;
            Count &c = teams[teamKey(r.area, r.owner, r.school)];
            // Saved calls count as certain, unanswered ones as possible, and failed ones in
            // neither.
            if (r.op == Op::Add)
                r.outcome == Outcome::Done ? ++c.added : r.outcome == Outcome::Unknown ? ++c.addedMaybe : 0;
            if (r.op == Op::Delete) {
                r.outcome == Outcome::Done      ? ++c.deleted
                : r.outcome == Outcome::Unknown ? ++c.deletedMaybe
                                                : 0;
                // A second saved delete of the same key is reported once, when the count reaches
                // exactly 2; a third adds nothing.
                if (r.outcome == Outcome::Done && ++deletes[r.guid] == 2)
                    f.add(QStringLiteral("entry %1 reported deleted twice").arg(r.entryId));
            }
            // A saved add whose key is gone is a violation only when no delete of that key
            // succeeded or went unanswered.
            if (r.op == Op::Add && r.outcome == Outcome::Done && !stored.contains(r.guid) &&
                !deletedOrMaybe(r.guid))
                f.add(QStringLiteral("entry %1 added (saved), never deleted, is gone").arg(r.guid));
            if (r.op == Op::Delete && r.outcome == Outcome::Done && stored.contains(r.guid))
                f.add(QStringLiteral("entry %1 reported deleted is still stored").arg(r.entryId));
        }
        for (const Stored &s : entries) {
            const QList<const Record *> rs = byGuid.values(s.guid);
            // Any add of the key that did not fail, answered or not, accounts for a stored entry.
            const bool added = std::any_of(rs.begin(), rs.end(), [](const Record *r) {
                return r->op == Op::Add && r->outcome != Outcome::Failed;
            });
            if (!added)
                f.add(QStringLiteral("entry %1 is stored though no add of it was reported saved").arg(s.id));
        }
        int total = 0, lowest = 0, highest = 0;
        for (auto it = teams.cbegin(); it != teams.cend(); ++it) {
            const Count &c = *it;
            // Unanswered calls widen the range. With 5 saved adds, 1 unanswered add, 2 saved
            // deletes and 1 unanswered delete, low is 5-2-1 = 2 and high is 5+1-2 = 4, so a list
            // holding 2 to 4 entries passes.
            const int low = c.added - c.deleted - c.deletedMaybe;
            const int high = c.added + c.addedMaybe - c.deleted;
            total += c.stored;
            lowest += low;
            highest += high;
            if (c.stored < low || c.stored > high)
                f.add(QStringLiteral("%1 holds %2 entries, its clients' adds and deletes allow %3..%4")
                          .arg(it.key())
                          .arg(c.stored)
                          .arg(low)
                          .arg(high));
        }
        // The totals are equal exactly when no add or delete went unanswered, which is when the
        // count is stated as exact.
        out << f.result(
            QStringLiteral("entry count equals committed adds minus committed deletes"),
            lowest == highest
                ? QStringLiteral("%1 entries in %2 lists, as reported").arg(total).arg(teams.size())
                : QStringLiteral("%1 entries in %2 lists, within %3..%4 (calls without an answer)")
                      .arg(total)
                      .arg(teams.size())
                      .arg(lowest)
                      .arg(highest));
    }

    // No edit reported saved that began after its entry had been reported deleted.
    {
        Findings f;
        int edits = 0;
        for (const Record &e : records) {
            if (e.op != Op::Edit || e.outcome != Outcome::Done)
                continue;
            ++edits;
            for (const Record *d : byGuid.values(e.guid)) {
                // Uses the edit's start against the delete's answer, so an edit that overlapped
                // the delete passes; only one that began after the delete was answered is
                // reported.
                if (d->op == Op::Delete && d->outcome == Outcome::Done && e.startNs > d->endNs)
                    f.add(
                        QStringLiteral(
                            "edit %1 of entry %2 began at %3 s and was saved, the entry was deleted at %4 s")
                            .arg(e.marker)
                            .arg(e.entryId)
                            .arg(seconds(e.startNs), seconds(d->endNs)));
            }
        }
        out << f.result(QStringLiteral("no edit reported saved on a deleted entry"),
                        QStringLiteral("%1 saved edits").arg(edits));
    }

    // Every stored entry holds the write reported saved last (or one without an answer).
    {
        Findings f;
        for (const Stored &s : entries) {
            // writes keeps the last record per marker, which is the write whose text this entry
            // holds.
            const Record *w = writes.value(s.name);
            if (!w)
                continue; // reported under the keys
            // The text was written to a different key, so it now sits in the wrong row.
            if (w->guid != s.guid) {
                f.add(QStringLiteral("entry %1 holds '%2', written to entry %3")
                          .arg(s.id)
                          .arg(s.name, w->guid));
                continue;
            }
            if (w->outcome == Outcome::Failed) {
                f.add(QStringLiteral("entry %1 holds '%2', a write reported as not saved (%3)")
                          .arg(s.id)
                          .arg(s.name, errorKindName(w->errorKind)));
                continue;
            }
            // An unanswered write may have been committed at any moment, so no later edit is
            // weighed against it.
            if (w->outcome != Outcome::Done)
                continue; // it may have been committed at any time
            for (const Record *later : byGuid.values(s.guid)) {
                // A saved edit that began after the held write was answered should have replaced
                // the text.
                if (later->op == Op::Edit && later->outcome == Outcome::Done && later->startNs > w->endNs)
                    f.add(QStringLiteral("entry %1 holds '%2' (saved at %3 s), not '%4' saved after it")
                              .arg(s.id)
                              .arg(s.name, seconds(w->endNs), later->marker));
            }
        }
        for (const Record &e : records) {
            if (e.op == Op::Edit && e.outcome == Outcome::Done && !stored.contains(e.guid) &&
                !deletedOrMaybe(e.guid))
                f.add(QStringLiteral("entry %1 edited (saved), never deleted, is gone").arg(e.entryId));
        }
        out << f.result(QStringLiteral("every entry holds its last saved write"),
                        QStringLiteral("%1 entries").arg(entries.size()));
    }

    // What users read.
    {
        Findings f;
        int errors = 0;
        for (const Record &r : records) {
            // A negative errorKind means the call raised no error.
            if (r.errorKind < 0)
                continue;
            ++errors;
            // Examples are cut to 120 characters so the detail stays short.
            if (!r.korean)
                f.add(QStringLiteral("'%1'").arg(r.message.left(120)));
        }
        out << f.result(QStringLiteral("every error message is a Korean sentence without engine text"),
                        QStringLiteral("%1 messages").arg(errors));
    }
    {
        Findings f;
        for (const Record &r : records) {
            // The clients write only what the server's checks take: a value refusal of a club's
            // own write means a check and the program disagree. (Another club's list is refused on
            // purpose, and a refusal cut off by the fault is counted below.)
            const bool valueRefused = r.errorKind == int(data::DbError::Kind::Refused) &&
                                      r.op != Op::Foreign && r.exception != QLatin1String("VORN_NOT_ALLOWED");
            // Other errors and the Server and Input kinds always count. A refusal counts only for
            // the club's own calls, and not when it carries the other-club exception, which the
            // next check handles.
            const bool unexplained = r.errorKind == kOtherError ||
                                     r.errorKind == int(data::DbError::Kind::Server) ||
                                     r.errorKind == int(data::DbError::Kind::Input) || valueRefused;
            if (unexplained)
                f.add(QStringLiteral("%1: %2").arg(errorKindName(r.errorKind), r.message.left(120)));
        }
        out << f.result(
            QStringLiteral(
                "no call failed for an unexplained reason (Server, Input, other, a value refused)"),
            QStringLiteral("none"));
    }

    // Every answer was the session's own club's: lists hold only its rows, no call of its own was
    // refused as another's (a session mixed up with another), and another club's list asked for
    // on purpose was refused. A call cut off by the fault itself may carry the refusal of an
    // earlier statement on the dying link (Firebird's client reads what was left on it): counted
    // apart, not a mix-up of sessions.
    {
        Findings f;
        int lists = 0, rows = 0, probes = 0, refused = 0, unanswered = 0, cutOff = 0;
        // The fault window applies only when a fault mode ran and its start was recorded.
        const bool fault = result.options.mode != Mode::Normal && result.faultStart > 0;
        // A record counts as during the fault when it overlaps the window: it ended after the
        // fault began and started before it ended. With no recorded end, the window runs to the
        // end of the run; seconds become ns, so 12.5 gives 12500000000.
        const auto duringFault = [&](const Record &r) {
            return fault && r.endNs >= qint64(result.faultStart * 1e9) &&
                   r.startNs <= qint64((result.faultEnd > 0 ? result.faultEnd : result.seconds) * 1e9);
        };
        for (const Record &r : records) {
            if (r.op == Op::List && r.outcome == Outcome::Done) {
                ++lists;
                rows += r.rows;
            }
            // Any row of another list inside a client's answer is a violation.
            if (r.foreignRows > 0)
                f.add(QStringLiteral("client %1 (%2 %3) got %4 rows of another list, e.g. %5")
                          .arg(r.client)
                          .arg(areaName(r.area))
                          .arg(r.owner)
                          .arg(r.foreignRows)
                          .arg(r.foreignRow));
            // An own call refused as another club's is excused only inside the fault window, where
            // it is counted as cut off.
            if (r.op != Op::Foreign && r.exception == QLatin1String("VORN_NOT_ALLOWED")) {
                if (duringFault(r))
                    ++cutOff;
                else
                    f.add(
                        QStringLiteral("client %1's %2 of its own club at %3 s was refused as another club's")
                            .arg(r.client)
                            .arg(opName(r.op), seconds(r.startNs)));
            }
            if (r.op != Op::Foreign)
                continue;
            ++probes;
            // A request for another club's list must never be answered; refusals with the expected
            // exception and other failures are only counted.
            if (r.outcome == Outcome::Done)
                f.add(QStringLiteral("client %1 (%2 %3) was answered another club's list (%4 rows)")
                          .arg(r.client)
                          .arg(areaName(r.area))
                          .arg(r.owner)
                          .arg(r.rows));
            else if (r.exception == QLatin1String("VORN_NOT_ALLOWED"))
                ++refused;
            else
                ++unanswered;
        }
        out << f.result(
            QStringLiteral("no call answered for another club than the session's"),
            QStringLiteral("%1 lists with %2 rows, each row the club's own; %3 of %4 requests for "
                           "another club's list refused by the server, %5 failed otherwise")
                .arg(lists)
                .arg(rows)
                .arg(refused)
                .arg(probes)
                .arg(unanswered));
        // Added as information, so cut-off calls are shown without failing the run.
        if (cutOff > 0) {
            Invariant i;
            i.info = true;
            i.name = QStringLiteral("calls cut off by the fault");
            i.detail = QStringLiteral("%1 own calls failed with the refusal of an earlier statement "
                                      "(VORN_NOT_ALLOWED) instead of the lost link")
                           .arg(cutOff);
            out << i;
        }
    }

    const Options &o = result.options;
    // Only runs through the relay record per-client addresses and the service's sessions.
    if (result.throughGate) {
        // A client logs in once (again only when it had to start over); every other session the
        // service opened for its address means it lost its session and logged in again.
        Findings f;
        if (!result.gateLogError.isEmpty())
            f.add(QStringLiteral("the service's sessions could not be counted: ") + result.gateLogError);
        QHash<QString, Logins> byAddress;
        QHash<QString, QStringList> clientsAt;
        int attempts = 0, opened = 0;
        // Clients sharing an address are summed because the service's log counts sessions by
        // address; the loop stops at the shorter of the two lists.
        for (int c = 0; c < result.logins.size() && c < result.addresses.size(); ++c) {
            Logins &l = byAddress[result.addresses[c]];
            l.attempts += result.logins[c].attempts;
            l.made += result.logins[c].made;
            clientsAt[result.addresses[c]] << QString::number(c);
            attempts += result.logins[c].attempts;
        }
        for (auto it = byAddress.cbegin(); it != byAddress.cend(); ++it) {
            const int n = result.sessionsOpened.value(it.key());
            opened += n;
            const QString who =
                clientsAt.value(it.key()).size() == 1
                    ? QStringLiteral("client %1 (%2)").arg(clientsAt.value(it.key()).first(), it.key())
                    : QStringLiteral("the %1 clients at %2")
                          .arg(clientsAt.value(it.key()).size())
                          .arg(it.key());
            // More sessions than attempts is a violation, and so are fewer sessions than logins
            // made. Anything in between passes, since an unanswered attempt may or may not have
            // opened a session: with 3 attempts and 2 made, a log with 2 or 3 sessions passes.
            if (n > it->attempts)
                f.add(QStringLiteral("%1: the service opened %2 sessions for %3 logins")
                          .arg(who)
                          .arg(n)
                          .arg(it->attempts));
            else if (n < it->made)
                f.add(QStringLiteral("%1: %2 logins made, the service's log shows %3 sessions")
                          .arg(who)
                          .arg(it->made)
                          .arg(n));
        }
        out << f.result(
            QStringLiteral("no session lost: every client went on with the session of its own login"),
            QStringLiteral("%1 clients from %2 addresses made %3 logins, the service opened %4 "
                           "sessions for them")
                .arg(result.logins.size())
                .arg(byAddress.size())
                .arg(attempts)
                .arg(opened));
    }

    const qint64 faultStart = qint64(result.faultStart * 1e9);
    const qint64 faultEnd = qint64(result.faultEnd * 1e9);
    if (o.mode != Mode::Normal) {
        Findings f;
        if (!result.faultInjected)
            f.add(QStringLiteral("the fault was not injected: %1").arg(result.faultError));
        // A client passes with at least one saved write that started at or after the fault ended;
        // reads do not count.
        for (int c = 0; c < o.clients; ++c) {
            const bool works = std::any_of(records.begin(), records.end(), [&](const Record &r) {
                return r.client == c && isWrite(r.op) && r.outcome == Outcome::Done && r.startNs >= faultEnd;
            });
            if (!works)
                f.add(QStringLiteral("client %1 saved nothing after the fault ended").arg(c));
        }
        // Kill and GateKill get their own wording; any other fault mode gets the thaw wording.
        out << f.result(o.mode == Mode::Kill ? QStringLiteral("every client reconnects and works again")
                        : o.mode == Mode::GateKill
                            ? QStringLiteral("every client works again after the service's restart")
                            : QStringLiteral("every client works again after the thaw"),
                        QStringLiteral("%1 clients saved again after %2 s")
                            .arg(o.clients)
                            .arg(result.faultEnd, 0, 'f', 1));
    }
    if (o.mode == Mode::Freeze) {
        // Every call that waited for the frozen server ended at its deadline (with the gateway's
        // own cancel steps), not when the server came back.
        Findings f;
        // Example: a 10 s timeout with 500 ms grace gives a bound of 10500000000 ns.
        const qint64 bound = qint64(o.timeoutSeconds) * 1000000000LL + o.deadlineGraceMs * 1000000LL;
        QVector<qint64> waits, others;
        for (const Record &r : records) {
            // Only calls that overlap the freeze are measured; a call that began before the freeze
            // is timed from the freeze's start.
            if (r.endNs < faultStart || r.startNs > faultEnd)
                continue;
            const qint64 waited = r.endNs - std::max(r.startNs, faultStart);
            // Timeouts feed the min, median and max, and other errors are listed apart. Calls that
            // succeeded are still held to the bound.
            if (r.errorKind == int(data::DbError::Kind::Timeout))
                waits << waited;
            else if (r.errorKind >= 0)
                others << waited;
            if (waited > bound)
                f.add(QStringLiteral("client %1's %2 waited %3 s (started %4 s after the freeze began, "
                                     "ended: %5)")
                          .arg(r.client)
                          .arg(opName(r.op), seconds(waited), seconds(r.startNs - faultStart),
                               r.errorKind >= 0 ? errorKindName(r.errorKind) : QStringLiteral("done")));
        }
        // A freeze that no call ran into leaves the deadlines untested, so it fails the check.
        if (waits.isEmpty())
            f.add(QStringLiteral("no call met the frozen server"));
        std::sort(waits.begin(), waits.end());
        std::sort(others.begin(), others.end());
        QString detail;
        // For an even count, waits.size() / 2 picks the upper middle value, for example index 2 of
        // 4.
        if (!waits.isEmpty())
            detail =
                QStringLiteral("%1 calls cancelled at the %2 s deadline after %3 / %4 / %5 s (min / median / "
                               "max), bound %6 s")
                    .arg(waits.size())
                    .arg(o.timeoutSeconds)
                    .arg(seconds(waits.first()), seconds(waits.at(waits.size() / 2)), seconds(waits.last()),
                         seconds(bound));
        if (!others.isEmpty())
            detail += QStringLiteral("; %1 other calls failed during the freeze, the longest after %2 s")
                          .arg(others.size())
                          .arg(seconds(others.last()));
        out << f.result(QStringLiteral("every waiting call ends at its deadline"), detail);
    }

    {
        QString output;
        Invariant v;
        v.name = QStringLiteral("database validates clean");
        // output receives the validation's text, which is searched only when validation fails.
        v.ok = server::validate(result.database, &output);
        if (!v.ok) {
            QStringList bad;
            // "... : 1 ERRORS found" and the line that says what the error was ("Acquire relation
            // lock failed" when a transaction kept the table for writing).
            for (const QString &line : output.split(u'\n'))
                if (line.contains(QLatin1String("error"), Qt::CaseInsensitive) ||
                    line.contains(QLatin1String("fail"), Qt::CaseInsensitive))
                    bad << line.trimmed();
            // Shows up to four matching lines; when none match, the last 300 characters of the
            // report.
            v.detail = bad.isEmpty() ? output.right(300).trimmed() : bad.mid(0, 4).join(u"; ");
        } else {
            v.detail = QStringLiteral("the server's online validation found no error");
        }
        out << v;
    }

    // The sparring lists' numbers after the run (entries added since the last renumbering are 0).
    {
        // Sparring lists are keyed by owner and school, the same way the counts above group them.
        QHash<QString, QVector<int>> lists;
        for (const Stored &s : entries)
            if (s.area == Area::Sparring)
                lists[QStringLiteral("%1/%2").arg(s.owner).arg(s.school)] << s.number;
        int clean = 0;
        QStringList duplicated;
        for (auto it = lists.begin(); it != lists.end(); ++it) {
            // Entries numbered 0 are left out, so many new entries sharing 0 are not a number used
            // twice.
            QVector<int> numbered;
            for (int n : std::as_const(*it))
                if (n > 0)
                    numbered << n;
            std::sort(numbered.begin(), numbered.end());
            // After sorting, equal numbers sit next to each other, so adjacent_find finds any
            // number used twice.
            if (std::adjacent_find(numbered.begin(), numbered.end()) != numbered.end())
                duplicated << it.key();
            else
                ++clean;
        }
        Invariant v;
        // Informational: numbers used twice are shown but do not fail the run.
        v.info = true;
        v.name = QStringLiteral("numbers of the sparring lists");
        v.detail = QStringLiteral("%1 of %2 lists without a number used twice%3")
                       .arg(clean)
                       .arg(lists.size())
                       .arg(duplicated.isEmpty() ? QString()
                                                 : QStringLiteral("; twice in ") + duplicated.join(u", "));
        out << v;
    }
    return out;
}

} // namespace load
