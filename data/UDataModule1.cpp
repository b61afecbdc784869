#include "data/UDataModule1.h"

#include "data/DbError.h"

TDataModule1 *DataModule1 = nullptr;

namespace {

const char *const kSharedProcs[] = {
    "REGISTED_DIRECTOR_SEL_SEARCH",
    "REGISTED_DIRECTOR_UPD",
    "REGISTED_DIRECTOR_ATTACH_SEL",
    "REGISTED_DIRECTOR_ATTACH_UPD",
    "REGISTED_DIRECTOR_UPDATTACH1",
    "REGISTED_DIRECTOR_UPDATTACH2",
    "REGISTED_DIRECTOR_ATTACH_UPD1",
    "REGISTED_DIRECTOR_ATTACH_UPD2",
    "DIRECTORS_ASSIGNSCHOOL_SEL",
    "DIRECTORS_ASSIGNSCHOOL_INS",
    "DIRECTORS_ASSIGNSCHOOL_UPD",
    "DIRECTORS_ASSIGNSCHOOL_DEL",
    "REGISTED_DIRECTOR_LOOK",
    "APPLIED_KIND_LOOKUP",
    "ATHLETE_WEIGHT_LOOKUP",
    "SCHOOL_MEMBER_SEL",
    "COMPETITIONS_SEL_SHOW",
    "APPLIED_KIND_SEL",
    "ATHLETE_WEIGHT_SEL",
    "APPLIED_ATHLETE_SEL",
    "APPLIED_ATHLETE_INS",
    "APPLIED_ATHLETE_UPD",
    "APPLIED_ATHLETE_DEL",
    "APPLIED_ATHLETE_PICTURE_DEL",
    "APPLIED_ATHLETE_UPD_INDEX",
};

} // namespace

TDataModule1::TDataModule1(QObject *parent) : TDataModule1(data::ConnectionSettings::load(), parent) {}

TDataModule1::TDataModule1(const data::ConnectionSettings &settings, QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DataModule1"));
    UniConnection1 = new data::Connection(this);
    UniConnection1->setObjectName(QStringLiteral("UniConnection1"));
    for (const char *name : kSharedProcs) {
        auto *p = new data::StoredProc(UniConnection1, QLatin1String(name), this);
        m_procs.insert(p->objectName(), p);
        if (p->def().kind == data::ProcKind::Select)
            m_sources.insert(p->objectName(), new data::ResultSetModel(p, this));
    }
    DataModuleCreate(settings);
    if (!DataModule1)
        DataModule1 = this;
}

TDataModule1::~TDataModule1()
{
    if (DataModule1 == this)
        DataModule1 = nullptr;
}

void TDataModule1::DataModuleCreate(const data::ConnectionSettings &settings)
{
    UniConnection1->setSettings(settings);
    UniConnection1->setMode(data::Connection::Mode::Persistent);
    UniConnection1->open();
    for (const char *lookup :
         {"ATHLETE_WEIGHT_LOOKUP", "APPLIED_KIND_LOOKUP", "SCHOOL_MEMBER_SEL", "REGISTED_DIRECTOR_LOOK"}) {
        data::StoredProc &p = proc(QLatin1String(lookup));
        p.open();
        p.refresh();
    }
}

data::StoredProc &TDataModule1::proc(const QString &name) const
{
    data::StoredProc *p = m_procs.value(name.toUpper());
    if (!p)
        throw data::DbError(QStringLiteral("데이터 모듈에 %1이(가) 없습니다.").arg(name),
                            data::DbError::Kind::Input);
    return *p;
}

data::ResultSetModel *TDataModule1::source(const QString &name) const
{
    return m_sources.value(name.toUpper());
}

void TDataModule1::UpdateAthleteIndexNo()
{
    data::StoredProc &list = proc(QStringLiteral("APPLIED_ATHLETE_SEL"));
    data::StoredProc &index = proc(QStringLiteral("APPLIED_ATHLETE_UPD_INDEX"));
    list.refresh();
    const int n = list.recordCount();
    {
        data::UnitOfWork work(*UniConnection1);
        for (int i = 0; i < n; ++i) {
            index.setParam(QStringLiteral("ID"), list.value(i, QStringLiteral("ID")));
            index.setParam(QStringLiteral("A_IDX"), i + 1);
            index.execute();
        }
        work.commit();
    }
    list.refresh();
}
