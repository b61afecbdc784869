#pragma once

#include "data/Connection.h"
#include "data/StoredProc.h"

// The demo database's people, as the server knows them (server/demo.sql).
namespace demo {

struct Official
{
    int id;
    int year;
    const char16_t *name;
    const char *jumin;
    bool approved;
};

inline constexpr Official kApproved{1, 2026, u"김민준", "7804121158810", true};
inline constexpr Official kUnapproved{2, 2026, u"이서연", "8509232399865", false};

struct Center
{
    int id;
    const char16_t *head;
    const char *password;
};

inline constexpr Center kHanmaum{1, u"박지훈", "760215"}; // has a sparring team record (9) and official 3
inline constexpr Center kCheongsol{2, u"최유진", "820707"};

inline data::Binding binding(const Official &o)
{
    return data::Binding::official(o.year, QString::fromUtf16(o.name), QString::fromLatin1(o.jumin));
}

inline data::Binding binding(const Center &c)
{
    return data::Binding::center(QString::fromUtf16(c.head), QString::fromLatin1(c.password));
}

} // namespace demo

namespace demo {

// Twelve digits completed with their check digit: a resident number the checks accept.
inline QString validJumin(const QString &twelve)
{
    static const char weights[] = "234567892345";
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += (twelve.at(i).unicode() - u'0') * (weights[i] - '0');
    return twelve + QString::number((11 - sum % 11) % 10);
}

} // namespace demo

namespace demo {

// The inputs of APPLIED_ATHLETE_INS, in catalogue order, for an entry as insertEntry() stores it
// (for calls made without a StoredProc: a unit of work's).
inline QVector<QVariant> entryInputs(const QString &guid, const QString &jumin, const QString &name)
{
    const QHash<QString, QVariant> values{
        {QStringLiteral("A_NAME"), name},    {QStringLiteral("A_JUMIN"), jumin},
        {QStringLiteral("A_WEIGHT"), 1},     {QStringLiteral("A_GUID"), guid},
        {QStringLiteral("SCHOOL_ID"), 3},    {QStringLiteral("COMPET_ID"), 1},
        {QStringLiteral("PLAYER_GROUP"), 1}, {QStringLiteral("DIRECTOR_ID"), 1}};
    QVector<QVariant> in;
    for (const data::ColumnDef &c : data::findProc(QStringLiteral("APPLIED_ATHLETE_INS"))->inputs)
        in << values.value(QLatin1String(c.name));
    return in;
}

// An entry of 김민준's (official 1) school 3 in competition 1, category 1, as his window stores it.
inline void insertEntry(data::Connection &c, const QString &guid, const QString &jumin,
                        const QString &name = QStringLiteral("동시선수"))
{
    data::StoredProc ins(&c, QStringLiteral("APPLIED_ATHLETE_INS"));
    ins.setParam(QStringLiteral("A_NAME"), name);
    ins.setParam(QStringLiteral("A_JUMIN"), jumin);
    ins.setParam(QStringLiteral("A_WEIGHT"), 1);
    ins.setParam(QStringLiteral("A_GUID"), guid);
    ins.setParam(QStringLiteral("SCHOOL_ID"), 3);
    ins.setParam(QStringLiteral("COMPET_ID"), 1);
    ins.setParam(QStringLiteral("PLAYER_GROUP"), 1);
    ins.setParam(QStringLiteral("DIRECTOR_ID"), 1);
    ins.execute();
}

// The id of that list's entry with the key guid; 0 when it is not there.
inline int entryId(data::Connection &c, const QString &guid)
{
    data::StoredProc list(&c, QStringLiteral("APPLIED_ATHLETE_SEL"));
    list.setParam(QStringLiteral("COMPET"), 1);
    list.setParam(QStringLiteral("DIRECTOR"), 1);
    list.setParam(QStringLiteral("SCHOOL"), 3);
    list.open();
    return list.locate(QStringLiteral("A_GUID"), guid) ? list.fieldInt(QStringLiteral("ID")) : 0;
}

} // namespace demo
