#pragma once

#include "data/Connection.h"
#include "load/LoadRun.h"

#include <QString>
#include <QVector>

namespace load {

class AdminLink;

// The competition the load enters (open for entries in the demo data), the year the officials are
// registered in, and the categories it uses.
constexpr int kCompetition = 1;
constexpr int kYear = 2026;

// A login of the load's fixture: an approved official with his schools (each school one sparring
// team), or a dojang (one pumsae list).
struct Team
{
    Area area = Area::Sparring;
    int id = 0;
    QString name;
    QString password; // the official's full resident number, the dojang's six digits
    QVector<int> schools;

    data::Binding binding() const;
};

struct Fixture
{
    QVector<Team> officials;
    QVector<Team> dojangs;
    // Three digits that tell this run's resident numbers from an earlier run's on the same
    // database (one number enters a competition once).
    int stamp = 0;
};

// Makes the officials and dojangs as the administrator, with names no earlier run used.
Fixture makeFixture(AdminLink &admin, int officials, int dojangs);

// Twelve digits completed with their check digit: a resident number the server accepts.
QString validJumin(const QString &twelve);

} // namespace load
