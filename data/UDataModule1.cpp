/*
 * Builds the data module shared by windows after login. The constructors chain down to one that
 * creates the connection and one stored-procedure component for each shared name, adds a
 * result-set model for each select, then connects and reads the lookups and the association's
 * details. Components are kept in hashes that proc() and source() search by upper-cased name. The
 * first module built becomes the global DataModule1 until it is destroyed. UpdateAthleteIndexNo
 * renumbers entries inside a unit of work, and two free functions choose the connection the school
 * search uses.
 */
#include "data/UDataModule1.h"

#include "common/AssociationInfo.h"
#include "common/Log.h"
#include "data/DbError.h"

// Set by the first module that finishes construction and cleared only by that module's destructor.
TDataModule1 *DataModule1 = nullptr;

namespace {

// Set and cleared by RegisterLoginConnection; SchoolSearchConnection prefers it over the data
// module's connection.
data::Connection *g_loginConnection = nullptr;

// Each name becomes one StoredProc on UniConnection1; those whose definition is a select also get
// a ResultSetModel.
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
    "ASSOCIATION_INFO_SEL",
};

} // namespace

TDataModule1::TDataModule1(const data::Binding &binding, QObject *parent)
    : TDataModule1(data::ConnectionSettings::load(), binding, parent)
{}

TDataModule1::TDataModule1(const data::ConnectionSettings &settings, const data::Binding &binding,
                           QObject *parent)
    : TDataModule1(settings, binding, nullptr, parent)
{}

TDataModule1::TDataModule1(const data::ConnectionSettings &settings, const data::Binding &binding,
                           data::Connection *login, QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("DataModule1"));
    // A child of the module, so Qt deletes it with the module.
    UniConnection1 = new data::Connection(this);
    UniConnection1->setObjectName(QStringLiteral("UniConnection1"));
    for (const char *name : kSharedProcs) {
        auto *p = new data::StoredProc(UniConnection1, QLatin1String(name), this);
        // proc() and source() upper-case the requested name before the lookup, so these keys must
        // be in the form the component reports as its object name.
        m_procs.insert(p->objectName(), p);
        if (p->def().kind == data::ProcKind::Select)
            m_sources.insert(p->objectName(), new data::ResultSetModel(p, this));
    }
    DataModuleCreate(settings, binding, login);
    if (!DataModule1)
        DataModule1 = this;
}

TDataModule1::~TDataModule1()
{
    if (DataModule1 == this)
        DataModule1 = nullptr;
}

void TDataModule1::DataModuleCreate(const data::ConnectionSettings &settings, const data::Binding &binding,
                                    data::Connection *login)
{
    UniConnection1->setSettings(settings);
    // Settings, mode and binding are all in place before the link is taken over or opened.
    UniConnection1->setMode(data::Connection::Mode::Persistent);
    UniConnection1->setBinding(binding);
    // On the association's service the login window's link already holds the user's session.
    if (!login || !UniConnection1->takeOver(*login))
        UniConnection1->open();
    // Each lookup is fetched once, all in one request with the association's details. The full
    // school list (SCHOOL_MEMBER_SEL) is not: no window shows this copy, and it can be long; it
    // opens when somebody asks for it.
    QList<data::StoredProc *> lookups;
    for (const char *lookup : {"ATHLETE_WEIGHT_LOOKUP", "APPLIED_KIND_LOOKUP", "REGISTED_DIRECTOR_LOOK"})
        lookups << &proc(QLatin1String(lookup));
    try {
        // One request carries the three lookups and ASSOCIATION_INFO_SEL; if it succeeds, the
        // details are read from the result that is already there.
        data::StoredProc::requeryTogether(
            lookups + QList<data::StoredProc *>{&proc(QStringLiteral("ASSOCIATION_INFO_SEL"))});
        ReadAssociationDetails(false);
        return;
    } catch (const data::DbError &e) {
        // Connection and timeout failures leave the link unusable, so only those go up; any other
        // error falls through to the lookups-only request.
        if (e.kind() == data::DbError::Kind::Connection || e.kind() == data::DbError::Kind::Timeout)
            throw;
        // A server without the details' lookup: the lookups alone, the details said missing.
    }
    // Errors here are not caught and leave the constructor.
    data::StoredProc::requeryTogether(lookups);
    // true makes the details lookup run alone, so its failure is only logged and the module is
    // still built.
    ReadAssociationDetails(true);
}

void TDataModule1::ReadAssociationDetails(bool read)
{
    // Stays default-constructed when the lookup fails or returns no row, and is published in that
    // state.
    AssociationInfo details;
    try {
        data::StoredProc &p = proc(QStringLiteral("ASSOCIATION_INFO_SEL"));
        if (read)
            p.requery();
        // Only the current row is read; with zero rows the empty details are published.
        if (p.recordCount() > 0) {
            details.name = p.fieldString(QStringLiteral("A_NAME"));
            details.addressLine1 = p.fieldString(QStringLiteral("ADDRESS1"));
            details.addressLine2 = p.fieldString(QStringLiteral("ADDRESS2"));
            details.telephone = p.fieldString(QStringLiteral("TELEPHONE"));
            details.sparringAccount = p.fieldString(QStringLiteral("SPARRING_ACCOUNT"));
            details.pumsaeAccount = p.fieldString(QStringLiteral("PUMSAE_ACCOUNT"));
            details.accountHolder = p.fieldString(QStringLiteral("ACCOUNT_HOLDER"));
            details.supportContact = p.fieldString(QStringLiteral("SUPPORT_CONTACT"));
            details.seal = p.fieldBytes(QStringLiteral("SEAL"));
        }
    } catch (const data::DbError &e) {
        // A server without the details' lookup still lets the clubs work; the fee boxes say so.
        Log::warning(QStringLiteral("협회 정보를 읽지 못했습니다: %1")
                         .arg(e.detail().isEmpty() ? e.message() : e.detail()));
    }
    // Runs whether or not the read succeeded.
    AssociationInfo::setServerDetails(details);
}

data::StoredProc &TDataModule1::proc(const QString &name) const
{
    // For example, "applied_athlete_sel" finds the APPLIED_ATHLETE_SEL component.
    data::StoredProc *p = m_procs.value(name.toUpper());
    // An unknown name throws an Input-kind DbError, while source() returns null for the same case.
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
    // The numbers that differ from the list's order, as the list reads now.
    const auto differing = [&list] {
        const int idCol = list.columnIndex(QStringLiteral("ID"));
        const int idxCol = list.columnIndex(QStringLiteral("A_IDX"));
        QVector<QVector<QVariant>> numbers;
        for (int i = 0; i < list.recordCount(); ++i) {
            if (list.value(i, idxCol).toInt() != i + 1)
                numbers.append({list.value(i, idCol), i + 1});
        }
        return numbers;
    };
    list.refresh();
    // This first check runs outside any transaction, so an already ordered list costs one read.
    if (differing().isEmpty())
        return; // the usual case: the server numbered the list when it removed the entry
    // runInUnit can run the body more than once after conflicts; because the body reads the list
    // again, each attempt computes its numbers from current data.
    data::runInUnit(*UniConnection1, [&] {
        list.refresh(); // read again inside the transaction that writes
        // Each pair becomes one call of APPLIED_ATHLETE_UPD_INDEX, so the ID-then-number order
        // must match that procedure's inputs.
        UniConnection1->callMany(index.def(), differing());
    });
    list.refresh();
}

void RegisterLoginConnection(data::Connection *connection)
{
    g_loginConnection = connection;
}

data::Connection *SchoolSearchConnection()
{
    // Returns null when there is neither a login connection nor a data module.
    if (g_loginConnection)
        return g_loginConnection;
    return DataModule1 ? DataModule1->UniConnection1 : nullptr;
}
