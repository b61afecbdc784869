/*
 * Creates the load's logins as the administrator, inserting them straight into the database, and
 * returns them together with a stamp that marks this run. Each official gets a director row, which
 * is then tied to both demo schools. Each dojang gets a center row. Every row's id is read back
 * after its insert, and any missing id ends the whole fixture with an exception. The Team values
 * carry the names and passwords that the clients later log in with, through binding().
 */
#include "load/Fixture.h"

#include "common/EntryKey.h"
#include "load/AdminLink.h"

#include <QRandomGenerator>
#include <stdexcept>

namespace load {

namespace {

// Two middle schools of the demo data: every official of the load serves both.
const int kSchools[] = {3, 4};
// kSchoolNames[s] is the name stored together with kSchools[s], so both arrays must keep the same
// order and length.
const char16_t *const kSchoolNames[] = {u"한강중학교", u"푸른중학교"};

} // namespace

data::Binding Team::binding() const
{
    // An official logs in with the registration year as well as the name and password; a dojang
    // uses only the name and password.
    return area == Area::Sparring ? data::Binding::official(kYear, name, password)
                                  : data::Binding::center(name, password);
}

// Weights the twelve digits by 2,3,4,5,6,7,8,9,2,3,4,5. For example, "800101110000" sums to 45,
// and 45 % 11 = 1 gives (11 - 1) % 10 = 0, so the result is "8001011100000". The input must hold
// at least twelve ASCII digits.
QString validJumin(const QString &twelve)
{
    static const char weights[] = "234567892345";
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += (twelve.at(i).unicode() - u'0') * (weights[i] - '0');
    // A remainder of 1 gives 10 and a remainder of 0 gives 11; the final % 10 turns these into 0
    // and 1, so the check is always a single digit.
    return twelve + QString::number((11 - sum % 11) % 10);
}

// The tag is a random number below 36^4, written in upper-case base 36 and padded to four
// characters; for example, 35 becomes "000Z".
Fixture makeFixture(AdminLink &admin, int officials, int dojangs)
{
    // Login names must find exactly the load's records, also in a database an earlier run used.
    const QString tag = QString::number(QRandomGenerator::global()->bounded(36 * 36 * 36 * 36), 36)
                            .toUpper()
                            .rightJustified(4, u'0');
    Fixture f;
    for (int i = 0; i < officials; ++i) {
        Team t;
        t.area = Area::Sparring;
        // The name is the prefix, then the tag, then the index as two digits; with tag "000Z" and
        // i = 0 it ends in "000Z01".
        t.name = QStringLiteral("부하코치%1%2").arg(tag).arg(i + 1, 2, 10, QLatin1Char('0'));
        // The sequence 10000 + i keeps every official's resident number distinct and always five
        // digits long for i up to 89999.
        t.password = validJumin(QStringLiteral("8001011%1").arg(10000 + i, 5, 10, QLatin1Char('0')));
        // The GUID is the only value that identifies the new row, because the server chooses its
        // ID.
        const QString guid = EntryGuid();
        admin.exec(
            QStringLiteral("INSERT INTO REGISTED_DIRECTOR (SCHOOL_ID, REG_YEAR, REG_DATE, M_KIND, M_NAME, "
                           "M_JIGWI, M_JUMIN, M_TEL, GUID_NO, APPROVED) VALUES (0, %1, '%1-01-20', 1, "
                           "'%2', 1, '%3', '010-0000-0000', '%4', 1)")
                .arg(kYear)
                .arg(t.name, t.password, guid));
        t.id = admin.value(QStringLiteral("SELECT ID FROM REGISTED_DIRECTOR WHERE GUID_NO = '%1'").arg(guid))
                   .toInt();
        if (t.id <= 0)
            throw std::runtime_error("the load's official was not stored");
        // Every official serves every school in kSchools, so t.schools lists both schools in the
        // same order.
        for (std::size_t s = 0; s < std::size(kSchools); ++s) {
            admin.exec(QStringLiteral("INSERT INTO DIRECTORS_ASSIGNSCHOOL (DIRECTOR_ID, SCHOOL_ID, D_JIGWI, "
                                      "R_YEAR, SCHOOL_NAME) VALUES (%1, %2, 1, %3, '%4')")
                           .arg(t.id)
                           .arg(kSchools[s])
                           .arg(kYear)
                           .arg(QString::fromUtf16(kSchoolNames[s])));
            t.schools << kSchools[s];
        }
        f.officials << t;
    }
    for (int i = 0; i < dojangs; ++i) {
        Team t;
        t.area = Area::Pumsae;
        t.name = QStringLiteral("부하관장%1%2").arg(tag).arg(i + 1, 2, 10, QLatin1Char('0'));
        const QString birth = validJumin(QStringLiteral("7502151%1").arg(20000 + i, 5, 10, QLatin1Char('0')));
        // The whole thirteen digits go into BIRTH_DAY, while the dojang logs in with only the
        // first six.
        t.password = birth.left(6);
        admin.exec(QStringLiteral("INSERT INTO REGISTED_CENTER (C_NAME, BIRTH_DAY, CENTER_NAME, MOBILE, TEL, "
                                  "C_AREA) VALUES ('%1', '%2', '부하태권도장%3', '010-0000-0000', "
                                  "'02-000-0000', '강서구')")
                       .arg(t.name, birth)
                       .arg(i + 1));
        // Found by C_NAME, which carries this run's tag.
        t.id = admin.value(QStringLiteral("SELECT ID FROM REGISTED_CENTER WHERE C_NAME = '%1'").arg(t.name))
                   .toInt();
        if (t.id <= 0)
            throw std::runtime_error("the load's dojang was not stored");
        f.dojangs << t;
    }
    // The server numbers new records; the first one of this run differs from every earlier run's.
    const Team &first = f.officials.isEmpty() ? f.dojangs.first() : f.officials.first();
    // Only the last three digits of the first team's id are kept; for example, id 41234 gives a
    // stamp of 234.
    f.stamp = first.id % 1000;
    return f;
}

} // namespace load
