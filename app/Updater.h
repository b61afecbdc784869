#pragma once

#include "common/AppError.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

namespace data {
class Connection;
class StoredProc;
} // namespace data

// The self-update at login: compares the published version with the program's own,
// fetches the installer, verifies it and starts it.
namespace Updater {

// Program identifier of this client in the version table.
constexpr int kProgramId = 1;
// Key of the installer in the installer table (the server declares it as text).
inline const QString kInstallerFileId = QStringLiteral("1");
// The installer's name in the program folder.
inline const QString kInstallerFileName = QStringLiteral("vorn_online_update.exe");

// True when `server` is newer than `local`. Dotted numbers compare number by number; a text
// that is not dotted numbers falls back to plain text order. An empty local version counts
// as older than any published one.
bool IsNewer(const QString &server, const QString &local);

// Runs VERSION_MANAGER_SEL (program 1) on the given component; returns the published version
// text, or empty text when nothing is published.
QString GetServerVersion(data::StoredProc &versionManagerSel);

// --- Signature --------------------------------------------------------------------------

// Ed25519 key sizes (libsodium's crypto_sign).
constexpr int kPublicKeyBytes = 32;
constexpr int kSecretKeyBytes = 64;
constexpr int kSignatureBytes = 64;

struct KeyPair
{
    QByteArray publicKey;
    QByteArray secretKey;
};

KeyPair GenerateKeyPair();

// The bytes the signature covers: a fixed context, the version text and the installer,
// laid out so that no two (version, installer) pairs give the same bytes.
QByteArray SignedMessage(const QByteArray &installer, const QString &version);
// Detached signature over SignedMessage; throws AppError for a key of the wrong size.
QByteArray SignInstaller(const QByteArray &installer, const QString &version, const QByteArray &secretKey);
bool VerifyInstaller(const QByteArray &installer, const QString &version, const QByteArray &signature,
                     const QByteArray &publicKey);

// The association's update key, built into the program.
QByteArray BuiltInPublicKey();
// The key the program checks against: the setting Update/PublicKey (base64) when present,
// otherwise the built-in one. A setting that is not a key gives empty bytes (nothing verifies).
QByteArray TrustedPublicKey();

// Base64 text of a key or signature, and back; empty bytes when the text is not valid base64
// of the expected size.
QString ToText(const QByteArray &bytes);
QByteArray FromText(const QString &text, int expectedSize);

// Reads the published signature of an installer (UPDATE_FILE_SIGNATURE_SEL); empty bytes when
// none is published or it is not readable.
QByteArray GetInstallerSignature(data::Connection &connection, const QString &fileId = kInstallerFileId);

// Writes version, installer and signature in one transaction (UPDATE_PUBLISH).
void PublishUpdate(data::Connection &connection, const QString &version, const QByteArray &installer,
                   const QByteArray &signature, const QString &message = {});

// --- Download ---------------------------------------------------------------------------

// The update was refused before anything was saved or started; message() says why and whom
// to ask.
class Refused : public AppError
{
public:
    using AppError::AppError;
};

// Runs UPDATE_FILE_SEL (installer 1) and the signature lookup on the component's connection
// and returns the installer's bytes once the signature over them and `version` checks out
// against TrustedPublicKey(). Throws Refused for a missing row, an empty installer, a missing
// or wrong signature; database errors pass through.
QByteArray FetchVerifiedInstaller(data::StoredProc &updateFileSel, const QString &version);

// Writes the installer whole into `folder` under kInstallerFileName, through a temporary file
// renamed at the end, so a failed write never leaves a partial installer under that name.
// Returns the full path; throws AppError naming the folder when it cannot be written.
QString SaveInstaller(const QString &folder, const QByteArray &installer);

// Starts the saved installer through the desktop's "open". Tests replace the launcher;
// setInstallerLauncher returns the previous one (an empty function restores the default).
using Launcher = std::function<bool(const QString &path)>;
Launcher setInstallerLauncher(Launcher launcher);
bool StartInstaller(const QString &path);

// --- Ending the program -----------------------------------------------------------------

// Process ids of every running process whose executable has that file name (compared
// without regard to ASCII case) or that whole path; this process included when it matches.
QList<qint64> FindRunningInstances(const QString &fileName);

// Ends every running process whose executable has that file name: other copies first
// (asked to terminate, forced after a grace period), then this process through
// EndThisProgram() when it matches. Returns the result of the last termination request.
bool TerminateRunningInstances(const QString &fileName);

// Ends this program normally: leaves every running event loop, modal ones included.
// Tests replace the action; setEndProgramAction returns the previous one (an empty function
// restores the default).
using EndAction = std::function<void()>;
EndAction setEndProgramAction(EndAction action);
void EndThisProgram();

} // namespace Updater
