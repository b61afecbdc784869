// vorn-gate: the association's service. Serves the clubs' programs and the staff's tools over
// gRPC with TLS and is the only holder of a Firebird login.
//
//   vorn-gate [--config FILE] [--listen ADDR:PORT]     serve until SIGTERM
//   vorn-gate [--config FILE] staff add NAME           password from standard input
//   vorn-gate [--config FILE] staff disable NAME
//   vorn-gate [--config FILE] staff list
#include "gate/GateCommands.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("vorn"));
    QCoreApplication::setApplicationName(QStringLiteral("vorn-gate"));
    return gate::runCommandLine(QCoreApplication::arguments());
}
