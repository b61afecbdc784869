#pragma once

#include "data/ConnectionSettings.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace Firebird {
class IAttachment;
class IProvider;
} // namespace Firebird

namespace load {

// The administrator's own link to the database, for what the program's procedures do not offer:
// making the load's officials and dojangs, and reading the tables afterwards. Every statement runs
// in a transaction of its own; failures throw std::runtime_error with the engine's text.
class AdminLink
{
public:
    explicit AdminLink(const data::ConnectionSettings &admin);
    ~AdminLink();
    AdminLink(const AdminLink &) = delete;
    AdminLink &operator=(const AdminLink &) = delete;

    void exec(const QString &sql);
    // Every value as text (numbers as the engine writes them); null as an empty string.
    QVector<QStringList> rows(const QString &sql);
    QString value(const QString &sql);

private:
    Firebird::IProvider *m_provider = nullptr;
    Firebird::IAttachment *m_att = nullptr;
};

} // namespace load
