#include "DaemonConfig.h"

#include "DurationText.h"
#include "LoginRequest.h"
#include "RestartSchedule.h"
#include "SecretFile.h"
#include "bans/BanRecord.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <algorithm>

namespace garrisond {

namespace {

const QString kRconKey = QStringLiteral("rcon_password");

QString resolve(const QDir& base, const QString& path)
{
    return path.isEmpty() ? QString() : QDir::cleanPath(base.absoluteFilePath(path));
}

bool toNumber(const QString& text, qint64 minimum, qint64 maximum, qint64* number)
{
    bool ok = false;
    *number = text.toLongLong(&ok);
    return ok && *number >= minimum && *number <= maximum;
}

bool toDuration(const QString& text, std::chrono::seconds minimum, std::chrono::seconds* duration)
{
    const std::optional<std::chrono::seconds> parsed = DurationText::parse(text);
    if (!parsed || *parsed < minimum) {
        return false;
    }
    *duration = *parsed;
    return true;
}

// The watch's keys; false with the reason for a bad value, nothing for a key of another kind.
std::optional<bool> loadWatchKey(const QString& key, const QString& value, DaemonConfig* config,
                                 QString* reason)
{
    using std::chrono::seconds;
    qint64 number = 0;
    if (key == QLatin1String("server_port")) {
        if (!toNumber(value, 1, 65535, &number)) {
            *reason = QStringLiteral("a UDP port, 1 to 65535");
            return false;
        }
        config->serverPort = static_cast<quint16>(number);
    } else if (key == QLatin1String("server_address")) {
        if (value.isEmpty() ||
            std::any_of(value.cbegin(), value.cend(), [](QChar c) { return c.isSpace(); })) {
            *reason = QStringLiteral("a host name or address, without blanks");
            return false;
        }
        config->serverAddress = value;
    } else if (key == QLatin1String("server_autostart")) {
        if (value != QLatin1String("true") && value != QLatin1String("false")) {
            *reason = QStringLiteral("true or false");
            return false;
        }
        config->serverAutostart = value == QLatin1String("true");
    } else if (key == QLatin1String("restart_limit")) {
        if (!toNumber(value, 0, 1000, &number)) {
            *reason = QStringLiteral("a number of restarts, 0 to 1000");
            return false;
        }
        config->restartLimit = static_cast<int>(number);
    } else if (key == QLatin1String("health_misses")) {
        if (!toNumber(value, 1, 1000, &number)) {
            *reason = QStringLiteral("a number of queries, 1 to 1000");
            return false;
        }
        config->healthMisses = static_cast<int>(number);
    } else if (key == QLatin1String("restart_backoff_max")) {
        if (!toDuration(value, seconds(1), &config->restartBackoffMax)) {
            *reason = QStringLiteral("a duration of at least 1s, such as 60s, 5m or 1h");
            return false;
        }
    } else if (key == QLatin1String("health_interval")) {
        if (!toDuration(value, seconds(0), &config->healthInterval)) {
            *reason = QStringLiteral("a duration such as 10s, 1m (0s: no health check)");
            return false;
        }
    } else if (key == QLatin1String("restart_times")) {
        const std::optional<QList<QTime>> times = RestartSchedule::parseTimes(value);
        if (!times) {
            *reason = QStringLiteral("times of the day such as 04:00, 16:00");
            return false;
        }
        config->restartTimes = *times;
    } else if (key == QLatin1String("restart_warnings")) {
        const std::optional<QList<seconds>> warnings = DurationText::parseList(value);
        if (!warnings) {
            *reason = QStringLiteral("durations with their units, such as 15m, 5m, 1m");
            return false;
        }
        config->restartWarnings = *warnings;
    } else if (key == QLatin1String("restart_warning_text")) {
        config->restartWarningText = value;
    } else if (key == QLatin1String("restart_cancel_text")) {
        config->restartCancelText = value;
    } else if (key == QLatin1String("announce")) {
        const std::optional<Announcer::Announcement> announcement = Announcer::parse(value);
        if (!announcement) {
            *reason = QStringLiteral("an interval and a text, such as 5m Welcome to our server");
            return false;
        }
        config->announcements.append(*announcement);
    } else if (key == QLatin1String("webhook_url")) {
        const QUrl url(value, QUrl::StrictMode);
        if (!value.isEmpty() && !Webhook::isUsableUrl(url, reason)) {
            return false;
        }
        config->webhookUrl = value.isEmpty() ? QUrl() : url;
    } else if (key == QLatin1String("webhook_format")) {
        const std::optional<Webhook::Format> format = Webhook::parseFormat(value);
        if (!format) {
            *reason = QStringLiteral("discord or json");
            return false;
        }
        config->webhookFormat = *format;
    } else if (key == QLatin1String("notify_logins")) {
        using Notices = DaemonConfig::LoginNotices;
        const std::optional<Notices> notices =
            value == QLatin1String("interactive") ? std::optional(Notices::Interactive)
            : value == QLatin1String("all")       ? std::optional(Notices::All)
            : value == QLatin1String("none")      ? std::optional(Notices::None)
                                                  : std::nullopt;
        if (!notices) {
            *reason = QStringLiteral("interactive, all or none");
            return false;
        }
        config->loginNotices = *notices;
    } else if (key == QLatin1String("alert_repeat_window")) {
        if (!toDuration(value, seconds(0), &config->alertRepeatWindow)) {
            *reason = QStringLiteral("a duration such as 5m (0s: post every alert)");
            return false;
        }
    } else if (key == QLatin1String("server_name")) {
        config->serverName = value;
    } else if (key == QLatin1String("ban_database")) {
        QString why;
        if (!value.isEmpty() && !garrison::HistoryConnection::fromUrl(value, &why)) {
            *reason = why;
            return false;
        }
        config->banDatabase = value;
    } else if (key == QLatin1String("ban_reasons")) {
        // A reason goes out as one line of an answer, and into bans, which refuse these.
        if (value.size() > garrison::BanRecord::kMaxReasonLength ||
            std::any_of(value.cbegin(), value.cend(),
                        [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; })) {
            *reason = QStringLiteral("one reason of at most %1 characters, without control "
                                     "characters")
                          .arg(garrison::BanRecord::kMaxReasonLength);
            return false;
        }
        if (!value.isEmpty()) {
            config->banReasons.append(value);
        }
    } else {
        return std::nullopt;
    }
    return true;
}

QStringList commaList(const QString& text)
{
    QStringList items;
    for (const QString& item : text.split(QLatin1Char(','))) {
        if (!item.trimmed().isEmpty()) {
            items.append(item.trimmed());
        }
    }
    return items;
}

bool levelList(const QString& text, QStringList* levels)
{
    const QStringList items = commaList(text);
    for (const QString& item : items) {
        if (!LoginRequest::isLevel(item)) {
            return false;
        }
    }
    *levels = items;
    return true;
}

} // namespace

quint16 DaemonConfig::commandPort() const
{
    const auto port = [](const QString& text) {
        bool ok = false;
        const uint number = text.toUInt(&ok);
        return ok && number > 0 && number <= 65535 ? static_cast<quint16>(number) : quint16(0);
    };
    const QString equals = QStringLiteral("--port=");
    for (qsizetype n = 0; n < serverArguments.size(); ++n) {
        const QString& argument = serverArguments.at(n);
        const QString next = serverArguments.value(n + 1);
        quint16 found = 0;
        if (argument == QLatin1String("+set") && next == QLatin1String("net_port")) {
            found = port(serverArguments.value(n + 2));
        } else if (argument == QLatin1String("--port")) {
            found = port(next);
        } else if (argument.startsWith(equals)) {
            found = port(argument.mid(equals.size()));
        }
        if (found != 0) {
            return found;
        }
    }
    return 0;
}

quint16 DaemonConfig::gameServerPort() const
{
    if (serverPort != 0) {
        return serverPort;
    }
    const quint16 fromCommand = commandPort();
    return fromCommand != 0 ? fromCommand : kDefaultServerPort;
}

QString DaemonConfig::gameServerAddress() const
{
    return QStringLiteral("127.0.0.1:%1").arg(gameServerPort());
}

QString DaemonConfig::banFilePath() const
{
    return QFileInfo(accountsPath)
        .absoluteDir()
        .absoluteFilePath(banDatabase.isEmpty() ? QStringLiteral("garrisond-bans.sqlite")
                                                : QStringLiteral("garrisond-bans-copy.sqlite"));
}

std::optional<garrison::HistoryConnection> DaemonConfig::sharedBanDatabase() const
{
    return banDatabase.isEmpty() ? std::nullopt : garrison::HistoryConnection::fromUrl(banDatabase);
}

QString DaemonConfig::notificationName() const
{
    return serverName.isEmpty()
               ? QStringLiteral("%1:%2").arg(QSysInfo::machineHostName()).arg(gameServerPort())
               : serverName;
}

DaemonConfig DaemonConfig::defaults(const QString& filePath)
{
    const QDir base = QFileInfo(filePath).absoluteDir();
    DaemonConfig config;
    config.filePath = QFileInfo(filePath).absoluteFilePath();
    config.accountsPath = base.absoluteFilePath(QStringLiteral("garrisond-accounts.json"));
    config.auditLogPath = base.absoluteFilePath(QStringLiteral("garrisond-audit.log"));
    config.certificatePath = base.absoluteFilePath(QStringLiteral("garrisond-certificate.pem"));
    config.keyPath = base.absoluteFilePath(QStringLiteral("garrisond-key.pem"));
    return config;
}

QString DaemonConfig::describeKeys()
{
    return QStringLiteral(
        "Configuration file keys (key = value; # starts a comment; relative paths are taken\n"
        "from the folder of the configuration file):\n"
        "  rcon_password        the game server's RCON password, answered to \"getrconpass\"\n"
        "  server_command       the game server's command line, started on \"startserver\"\n"
        "                       (split at blanks; group with double quotes)\n"
        "  server_user          the user the game server runs as, so that it cannot change\n"
        "                       the daemon's files (default: the daemon's own user; needs\n"
        "                       root or CAP_SETUID and CAP_SETGID; read at start only)\n"
        "  server_directory     working folder of the game server (default: the daemon's)\n"
        "  game_log             the game server's log file, answered to \"getlog\"\n"
        "  log_tail_bytes       how much of the end of the log to send (default 262144)\n"
        "  audit_log            where logins and echoed commands are recorded\n"
        "                       (default garrisond-audit.log)\n"
        "  audit_log_max_bytes  size at which the audit log rotates (default 10485760)\n"
        "  audit_log_files      audit log files kept, the current one included (default 5)\n"
        "  accounts             the accounts file (default garrisond-accounts.json)\n"
        "  pbkdf2_iterations    PBKDF2 iterations for new passwords (default 100000)\n"
        "  lockout_failures     failed logins that lock an address (an IPv6 /56) out\n"
        "                       (default 5)\n"
        "  lockout_account_failures  failed logins from anywhere that lock an account out,\n"
        "                       except where it logged in before (default 20)\n"
        "  lockout_seconds      how long a lock-out lasts (default 300)\n"
        "  login_failures_per_second  above this many failed logins per second, every\n"
        "                       login waits before its password is checked (default 5)\n"
        "  login_timeout_seconds  time a connection has to log in (default 10)\n"
        "  max_clients          logged-in clients served at once (default 32). When all\n"
        "                       are there, an administrator (an account with the level admin\n"
        "                       or poweradmin) still gets in: the idlest session of another\n"
        "                       account is closed to make room, another administrator's only\n"
        "                       when no one else's is left\n"
        "  max_sessions_per_account  sessions one account may have at once (default 4)\n"
        "  idle_timeout_seconds  a logged-in client that sends nothing for this long is\n"
        "                       logged out (default 1800; 0: never)\n"
        "  max_anonymous        connections not logged in, in all (default 64). When all\n"
        "                       are taken, the address with the most gives up its oldest;\n"
        "                       when each has one, the oldest that has sent nothing\n"
        "  max_anonymous_per_address  the same from one address (default 4)\n"
        "  ipv6_prefix          leading bits of an IPv6 address that count as one address\n"
        "                       for these limits and the lock-outs (default 56)\n"
        "  send_buffer_bytes    unsent answers to one client above which the daemon stops\n"
        "                       reading from it; twice this drops it (default 8388608)\n"
        "  tls_certificate      the certificate clients see (PEM, the chain may follow it)\n"
        "  tls_key              its private key (PEM). Without these two, garrisond makes its\n"
        "                       own key and self-signed certificate at the first start,\n"
        "                       garrisond-certificate.pem and garrisond-key.pem beside the\n"
        "                       configuration; --show-fingerprint prints what clients check\n"
        "  allow_plaintext      true: plain TCP instead of TLS, passwords in clear; only on\n"
        "                       the loopback address, for tests (default false)\n"
        "  event_levels         levels that may ask for the game log's live events\n"
        "                       (\"getevents\"); mp receives chat, joins and quits, admin and\n"
        "                       poweradmin also kills, maps, alerts and reports (default\n"
        "                       mp, admin, poweradmin; empty: nobody)\n"
        "  alert_words          comma-separated words that raise an alert when a player says\n"
        "                       them (case and colour codes ignored; default none)\n"
        "  alert_repeat_window  one webhook post per alert word and player within this time;\n"
        "                       the next one counts the repeats (default 5m; 0s: every one)\n"
        "  report_command       the chat command with which players call an administrator:\n"
        "                       \"!report <name> <reason>\" (default !report; empty: off)\n"
        "  ban_levels           levels that may read and change the bans (\"getbans\",\n"
        "                       \"addban\", \"editban\", \"liftban\"; default admin,\n"
        "                       poweradmin; empty: nobody); \"importbans\" is poweradmin's\n"
        "  ban_database         postgresql://user:password@host:port/database, with\n"
        "                       ?sslmode=prefer|require|verify-full and &sslrootcert=FILE:\n"
        "                       a ban list that several garrisonds share (default: the file\n"
        "                       garrisond-bans.sqlite beside the accounts)\n"
        "  ban_reasons          a reason that GARRISON's ban dialogs offer (\"getbanreasons\"),\n"
        "                       one line per reason, in their order; without any, each\n"
        "                       GARRISON offers the reasons kept on its own computer\n"
        "The watch over the game server (durations take the units s, m and h: 90s, 15m, 2h):\n"
        "  server_port          the game server's UDP port, where the health checks, warnings\n"
        "                       and announcements go over RCON on 127.0.0.1 (default: the\n"
        "                       \"--port N\", \"--port=N\" or \"+set net_port N\" of\n"
        "                       server_command; with health checks garrisond refuses to\n"
        "                       start without one, otherwise 28960)\n"
        "  server_address       where players and GARRISON reach the game server, handed to\n"
        "                       GARRISON logins without one (default: garrisond's address)\n"
        "  server_autostart     true: start the game server when garrisond starts (default no)\n"
        "  restart_limit        restarts after crashes and hangs within 10 minutes before\n"
        "                       garrisond gives up (default 5; 0: never restart)\n"
        "  restart_backoff_max  the longest wait before such a restart; the first waits 1s,\n"
        "                       each further one twice as long (default 60s)\n"
        "  health_interval      how often the game server is asked for its status (default\n"
        "                       10s; 0s: never)\n"
        "  health_misses        unanswered queries in a row after which the server is taken\n"
        "                       for hung, stopped (TERM, then KILL) and restarted (default 3)\n"
        "  restart_times        daily restarts, local time (for example 04:00, 16:00)\n"
        "  restart_warnings     when to warn the players before them (default 15m, 5m, 1m)\n"
        "  restart_warning_text what to say (default ^3Server restart in %1; %1 is the time\n"
        "                       left in words)\n"
        "  restart_cancel_text  said when a restart that the players were warned of is\n"
        "                       skipped (default ^3The server restart is cancelled)\n"
        "  announce             <interval> <text>: said in game in turn, each its interval\n"
        "                       after the one before; one line per announcement\n"
        "  webhook_url          where to post notifications (http or https; default: none)\n"
        "  webhook_format       discord ({\"content\": ...}) or json ({event, time, server,\n"
        "                       text and the event's fields}) (default discord)\n"
        "  server_name          the server's name in notifications, and in the servers a\n"
        "                       ban covers (default: host:port)\n"
        "  notify_logins        which administrators' logins are posted: interactive (from\n"
        "                       GARRISON, not garrison-rcon), all or none (default\n"
        "                       interactive)\n");
}

bool DaemonConfig::load(const QString& filePath, DaemonConfig* config, QString* error,
                        Purpose purpose)
{
    *config = defaults(filePath);
    QByteArray content;
    bool missing = false;
    const auto use = purpose == Purpose::Edit ? SecretFile::Use::Edit : SecretFile::Use::Serve;
    if (!SecretFile::read(filePath, use, &content, &missing, error)) {
        return false;
    }
    if (missing && purpose == Purpose::Reload) {
        *error = filePath + QStringLiteral(" is gone");
        return false;
    }
    const QDir base = QFileInfo(filePath).absoluteDir();
    int lineNumber = 0;
    int settings = 0;
    bool namesCertificate = false;
    bool namesKey = false;
    for (const QByteArray& bytes : content.split('\n')) {
        ++lineNumber;
        const QString line = QString::fromUtf8(bytes).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        ++settings;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        const QString where = QStringLiteral("%1:%2: ").arg(filePath).arg(lineNumber);
        if (equals < 0) {
            *error = where + QStringLiteral("expected key = value");
            return false;
        }
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        qint64 number = 0;
        if (key == kRconKey) {
            config->rconPassword = value;
        } else if (key == QLatin1String("server_command")) {
            config->serverArguments = QProcess::splitCommand(value);
            config->serverProgram =
                config->serverArguments.isEmpty() ? QString() : config->serverArguments.takeFirst();
        } else if (key == QLatin1String("server_user")) {
            config->serverUser = value;
        } else if (key == QLatin1String("server_directory")) {
            config->serverDirectory = resolve(base, value);
        } else if (key == QLatin1String("game_log")) {
            config->gameLogPath = resolve(base, value);
        } else if (key == QLatin1String("audit_log")) {
            config->auditLogPath = resolve(base, value);
        } else if (key == QLatin1String("accounts")) {
            config->accountsPath = resolve(base, value);
        } else if (key == QLatin1String("log_tail_bytes") &&
                   toNumber(value, 1, 64 * 1024 * 1024, &number)) {
            config->logTailBytes = number;
        } else if (key == QLatin1String("pbkdf2_iterations") &&
                   toNumber(value, 1000, 10000000, &number)) {
            config->passwordIterations = static_cast<int>(number);
        } else if (key == QLatin1String("lockout_failures") && toNumber(value, 1, 1000, &number)) {
            config->lockoutFailures = static_cast<int>(number);
        } else if (key == QLatin1String("lockout_account_failures") &&
                   toNumber(value, 1, 100000, &number)) {
            config->lockoutAccountFailures = static_cast<int>(number);
        } else if (key == QLatin1String("login_failures_per_second") &&
                   toNumber(value, 1, 10000, &number)) {
            config->loginFailuresPerSecond = static_cast<int>(number);
        } else if (key == QLatin1String("audit_log_max_bytes") &&
                   toNumber(value, 64 * 1024, qint64(1) << 40, &number)) {
            config->auditLogMaxBytes = number;
        } else if (key == QLatin1String("audit_log_files") && toNumber(value, 1, 100, &number)) {
            config->auditLogFiles = static_cast<int>(number);
        } else if (key == QLatin1String("max_anonymous") && toNumber(value, 1, 10000, &number)) {
            config->maxAnonymous = static_cast<int>(number);
        } else if (key == QLatin1String("max_anonymous_per_address") &&
                   toNumber(value, 1, 10000, &number)) {
            config->maxAnonymousPerAddress = static_cast<int>(number);
        } else if (key == QLatin1String("ipv6_prefix") && toNumber(value, 32, 128, &number)) {
            config->ipv6PrefixBits = static_cast<int>(number);
        } else if (key == QLatin1String("send_buffer_bytes") &&
                   toNumber(value, 64 * 1024, qint64(1) << 32, &number)) {
            config->sendBufferBytes = number;
        } else if (key == QLatin1String("lockout_seconds") &&
                   toNumber(value, 0, 7 * 24 * 3600, &number)) {
            config->lockoutDuration = std::chrono::seconds(number);
        } else if (key == QLatin1String("login_timeout_seconds") &&
                   toNumber(value, 1, 24 * 3600, &number)) {
            config->loginTimeout = std::chrono::seconds(number);
        } else if (key == QLatin1String("max_clients") && toNumber(value, 1, 10000, &number)) {
            config->maxClients = static_cast<int>(number);
        } else if (key == QLatin1String("max_sessions_per_account") &&
                   toNumber(value, 1, 10000, &number)) {
            config->maxSessionsPerAccount = static_cast<int>(number);
        } else if (key == QLatin1String("tls_certificate") && !value.isEmpty()) {
            config->certificatePath = resolve(base, value);
            namesCertificate = true;
        } else if (key == QLatin1String("tls_key") && !value.isEmpty()) {
            config->keyPath = resolve(base, value);
            namesKey = true;
        } else if (key == QLatin1String("allow_plaintext") &&
                   (value == QLatin1String("true") || value == QLatin1String("false"))) {
            config->allowPlaintext = value == QLatin1String("true");
        } else if (key == QLatin1String("event_levels") && levelList(value, &config->eventLevels)) {
        } else if (key == QLatin1String("ban_levels") && levelList(value, &config->banLevels)) {
        } else if (key == QLatin1String("alert_words")) {
            config->alertWords = commaList(value);
        } else if (key == QLatin1String("report_command")) {
            config->reportCommand = value;
        } else if (key == QLatin1String("idle_timeout_seconds") &&
                   toNumber(value, 0, 7 * 24 * 3600, &number)) {
            config->idleTimeout = std::chrono::seconds(number);
        } else if (QString reason;
                   const std::optional<bool> loaded = loadWatchKey(key, value, config, &reason)) {
            if (!*loaded) {
                *error = where + QStringLiteral("%1 takes %2").arg(key, reason);
                return false;
            }
        } else {
            *error = where + QStringLiteral("unknown key or bad value for \"%1\"").arg(key);
            return false;
        }
    }
    // An editor empties the file before it writes it anew: that must not blank a running daemon.
    if (settings == 0 && purpose == Purpose::Reload) {
        *error = filePath + QStringLiteral(" holds no setting");
        return false;
    }
    // A certificate without its key (or the reverse) would be paired with garrisond's own.
    if (namesCertificate != namesKey) {
        *error = filePath + QStringLiteral(": tls_certificate and tls_key go together");
        return false;
    }
    config->tlsFilesNamed = namesCertificate;
    if (config->accountsPath.isEmpty() || config->auditLogPath.isEmpty()) {
        *error = filePath + QStringLiteral(": accounts and audit_log must not be empty");
        return false;
    }
    // A guessed port would take a healthy server that listens elsewhere for hung and kill it.
    // Editing accounts or the password needs no port.
    if (purpose != Purpose::Edit && !config->serverProgram.isEmpty() &&
        config->healthInterval.count() > 0 && config->serverPort == 0 &&
        config->commandPort() == 0) {
        *error = filePath + QStringLiteral(": the health checks need the game server's UDP port, "
                                           "and server_command gives none (\"--port N\" or "
                                           "\"+set net_port N\"): add server_port = N, or "
                                           "health_interval = 0s to check nothing");
        return false;
    }
    return true;
}

bool DaemonConfig::writeRconPassword(const QString& filePath, const QString& password,
                                     QString* error)
{
    QByteArray content;
    bool missing = false;
    if (!SecretFile::read(filePath, SecretFile::Use::Edit, &content, &missing, error)) {
        return false;
    }
    QStringList lines = QString::fromUtf8(content).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.constLast().isEmpty()) {
        lines.removeLast();
    }
    const QString newLine = kRconKey + QStringLiteral(" = ") + password;
    bool replaced = false;
    for (QString& line : lines) {
        const QString trimmed = line.trimmed();
        const qsizetype equals = trimmed.indexOf(QLatin1Char('='));
        if (!trimmed.startsWith(QLatin1Char('#')) && equals > 0 &&
            trimmed.left(equals).trimmed() == kRconKey) {
            line = replaced ? QString() : newLine;
            replaced = true;
        }
    }
    if (!replaced) {
        lines.append(newLine);
    }
    return SecretFile::write(filePath, (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8(),
                             error);
}

} // namespace garrisond
