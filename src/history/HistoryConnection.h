#pragma once

#include <QString>
#include <optional>

class QSqlDatabase;

namespace garrison {

// Where the player history lives: a file of this machine (the default) or a PostgreSQL
// database that a team of administrators shares.
struct HistoryConnection {
    enum class Kind { Sqlite, Postgres };

    Kind kind = Kind::Sqlite;
    QString path; // SQLite: the file
    QString host; // PostgreSQL
    int port = 5432;
    QString database;
    QString user;
    QString password;
    // How the link to PostgreSQL is encrypted: "prefer" (TLS when the server offers it, else
    // plain), "require" (TLS or nothing) or "verify-full" (TLS to a server whose certificate,
    // signed by rootCertificate's authority, names the host).
    QString sslMode = kSslPrefer;
    QString rootCertificate; // empty: PostgreSQL's own default, ~/.postgresql/root.crt

    static inline const QString kSslPrefer = QStringLiteral("prefer");
    static inline const QString kSslRequire = QStringLiteral("require");
    static inline const QString kSslVerifyFull = QStringLiteral("verify-full");

    // $XDG_DATA_HOME/GARRISON/history.sqlite (the data folder of the platform elsewhere).
    static QString defaultSqlitePath();
    // Section "[History]" of the settings store: "Database" ("sqlite" or "postgresql"),
    // "Host", "Port", "Name", "User", "Password", "SslMode", "RootCertificate". An SSL mode
    // this program does not offer reads as "prefer".
    static HistoryConnection fromSettings();
    // The same from another program's store (garrison-rcon reads GARRISON's); the password is
    // read from the keyring at once.
    static HistoryConnection fromSettings(const QString& application);
    void save() const;
    // "postgresql://user:password@host:port/database?sslmode=require&sslrootcert=FILE" (the
    // password and names percent-encoded); nothing, with the reason, when it is not one.
    static std::optional<HistoryConnection> fromUrl(const QString& url, QString* error = nullptr);

    // How the history names itself in messages.
    QString description() const;
    // Sets driver options and login data on a connection made with driverName().
    void configure(QSqlDatabase& db) const;
    // What makes configure() unusable, for the user; empty when nothing does.
    QString invalidity() const;
    QString driverName() const;
};

// Days for which names, addresses, sessions and player counts are kept ("[History]",
// "KeepDays", default 90).
int historyKeepDays();
void setHistoryKeepDays(int days);

} // namespace garrison
