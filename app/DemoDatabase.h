#pragma once

#include "data/ConnectionSettings.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

// The embedded demo database: created on first start when no server is configured, so a
// fresh machine can log in with the demo accounts.
namespace DemoDatabase {

// The folder holding create-db.sh: next to the program ("../server" or
// "../share/vorn-online/server"), else the source tree the program was built from.
// Empty when none is found.
QString FindServerDir();

// Nothing to do for a server connection or an existing file. Otherwise creates the file with
// the demo data; on failure returns false and a Korean message in *error. Waits for it.
bool EnsureDemoDatabase(const data::ConnectionSettings &settings, QString *error,
                        const QString &serverDir = FindServerDir());

// The same without holding up the event loop: done(error) runs from the loop once the file is
// there (error empty) or could not be made. Destroyed before that, it stops the making and leaves
// no file behind. The file appears only once complete.
class Maker : public QObject
{
public:
    Maker(const data::ConnectionSettings &settings, std::function<void(const QString &)> done,
          QObject *parent = nullptr, const QString &serverDir = FindServerDir());
    ~Maker() override;

private:
    void end(const QString &error);
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace DemoDatabase
