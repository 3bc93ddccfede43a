// The part of HistoryConnection that needs no settings store: the database's driver, options
// and URL. garrisond compiles this file for its ban database.

#include "HistoryConnection.h"

#include <QDir>
#include <QSqlDatabase>
#include <QUrl>
#include <QUrlQuery>

namespace garrison {

namespace {
// Neither connecting nor a statement may hold the window for long when the server is far
// away or gone without a word: the connection is dropped after 3 s of unanswered traffic.
const QString kPostgresOptions =
    QStringLiteral("connect_timeout=3;tcp_user_timeout=3000;keepalives_idle=10;"
                   "keepalives_interval=3;keepalives_count=3");
} // namespace

std::optional<HistoryConnection> HistoryConnection::fromUrl(const QString& text, QString* error)
{
    const auto fail = [error](const QString& why) -> std::optional<HistoryConnection> {
        if (error != nullptr) {
            *error = why;
        }
        return std::nullopt;
    };
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("postgresql") &&
                           url.scheme() != QLatin1String("postgres"))) {
        return fail(QStringLiteral("not a postgresql:// URL"));
    }
    HistoryConnection connection;
    connection.kind = Kind::Postgres;
    connection.host = url.host();
    connection.port = url.port(5432);
    connection.database = url.path().mid(1);
    connection.user = url.userName(QUrl::FullyDecoded);
    connection.password = url.password(QUrl::FullyDecoded);
    if (connection.host.isEmpty() || connection.database.isEmpty() ||
        connection.database.contains(QLatin1Char('/'))) {
        return fail(QStringLiteral("the URL needs a host and a database: "
                                   "postgresql://user:password@host:port/database"));
    }
    const QUrlQuery query(url);
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (key == QLatin1String("sslmode") &&
            (value == kSslPrefer || value == kSslRequire || value == kSslVerifyFull)) {
            connection.sslMode = value;
        } else if (key == QLatin1String("sslrootcert") && !value.isEmpty()) {
            connection.rootCertificate = value;
        } else {
            return fail(QStringLiteral("unknown URL parameter \"%1=%2\" (sslmode=prefer, require "
                                       "or verify-full; sslrootcert=FILE)")
                            .arg(key, value));
        }
    }
    if (const QString why = connection.invalidity(); !why.isEmpty()) {
        return fail(why);
    }
    return connection;
}

QString HistoryConnection::description() const
{
    if (kind == Kind::Sqlite) {
        return QDir::toNativeSeparators(path);
    }
    return QStringLiteral("%1@%2:%3").arg(database, host).arg(port);
}

QString HistoryConnection::driverName() const
{
    return kind == Kind::Sqlite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL");
}

void HistoryConnection::configure(QSqlDatabase& db) const
{
    if (kind == Kind::Sqlite) {
        db.setDatabaseName(path);
        return;
    }
    db.setHostName(host);
    db.setPort(port);
    db.setDatabaseName(database);
    db.setUserName(user);
    db.setPassword(password);
    QString options = kPostgresOptions + QStringLiteral(";sslmode=") + sslMode;
    if (!rootCertificate.isEmpty()) {
        // Quoted as libpq reads a value; the driver turns every ";" into a blank (see
        // invalidity()).
        QString quoted = rootCertificate;
        quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
            .replace(QLatin1Char('\''), QLatin1String("\\'"));
        options += QStringLiteral(";sslrootcert='") + quoted + QLatin1Char('\'');
    }
    db.setConnectOptions(options);
}

QString HistoryConnection::invalidity() const
{
    if (kind == Kind::Postgres && rootCertificate.contains(QLatin1Char(';'))) {
        return QStringLiteral("The certificate file's name may not hold a \";\" (%1): rename "
                              "the file or put it elsewhere.")
            .arg(rootCertificate);
    }
    return {};
}

} // namespace garrison
