// zytool serve: the engine's JSON answers over HTTP/1.1 for a company's own systems.
//
// Qt HttpServer parses the requests and writes the answers on the main thread; the engines run
// on a pool of threads, each with its own read-only connection. Qt HttpServer 6.4 sets no limit
// on a request's head or body and no time limit on a client, and answers every request of a
// connection as soon as it is read, so each connection has a guard that sees the bytes first:
// it frames the requests itself (head at most 16 KB, body at most 64 KB by Content-Length),
// holds the connection's further requests while one is being answered, and closes connections
// that are slow to send a request or idle too long.

#include "zytool.h"

#include "core/user_folder.h"
#include "serve_params.h"

#include <QAbstractHttpServer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <sys/stat.h>
#endif

namespace zytool {

namespace {

constexpr qint64 kMaxBody = 64 * 1024;
constexpr qint64 kMaxHead = 16 * 1024;
constexpr int kRequestMs = 10'000;  // a request must arrive whole within this
constexpr int kIdleMs = 60'000;     // a kept-alive connection idle this long is closed
constexpr int kDrainMs = 2'000;     // after a refusal, what the client still sends is read and dropped
                                    // until it pauses this long
constexpr qint64 kMaxDrain = 16 * 1024 * 1024;
constexpr int kMaxConnections = 512;
constexpr quint16 kDefaultPort = 8470;

const char* ReasonPhrase(int status)
{
    switch (status) {
        case 200:
            return "OK";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 408:
            return "Request Timeout";
        case 411:
            return "Length Required";
        case 413:
            return "Payload Too Large";
        case 431:
            return "Request Header Fields Too Large";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
    }
    return "Error";
}

QByteArray ErrorBody(const QString& error, const BadParameter* bad = nullptr)
{
    QJsonObject o{{QStringLiteral("error"), error}, {QStringLiteral("messages"), QJsonArray()}};
    if (bad) {
        o.insert(QStringLiteral("parameter"), bad->parameter);
        o.insert(QStringLiteral("error"), bad->parameter + QStringLiteral(": ") + bad->reason);
    }
    return JsonText(o);
}

// An answer the main thread writes: status, JSON body and any extra header.
struct Reply {
    int status = 200;
    QByteArray body;
    QByteArray allow;        // for 405
    bool challenge = false;  // for 401
};

Reply Bad(const BadParameter& bad)
{
    return Reply{400, ErrorBody(QString(), &bad), {}, false};
}

// The file identity a replaced database changes.
struct FileIdentity {
    qint64 device = -1, inode = -1, size = -1, mtime = -1;
    bool valid() const { return size >= 0; }
    bool operator==(const FileIdentity&) const = default;
};

FileIdentity Identify(const QString& path)
{
    FileIdentity id;
#ifdef Q_OS_UNIX
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return id;
    id.device = static_cast<qint64>(st.st_dev);
    id.inode = static_cast<qint64>(st.st_ino);
    id.size = static_cast<qint64>(st.st_size);
    id.mtime = static_cast<qint64>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
#else
    const QFileInfo info(path);
    if (!info.exists()) return id;
    id.size = info.size();
    id.mtime = info.lastModified().toMSecsSinceEpoch();
#endif
    return id;
}

// The engine context of the calling pool thread, reopened when the database file was replaced;
// null when no database could be opened yet.
EngineContext* ThreadContext(const QString& dbPath, std::uint32_t reportColor)
{
    struct Slot {
        std::unique_ptr<EngineContext> ctx;
        FileIdentity id;
    };
    thread_local Slot slot;
    const FileIdentity now = Identify(dbPath);
    if (slot.ctx && (!now.valid() || now == slot.id)) return slot.ctx.get();
    auto fresh = std::make_unique<EngineContext>();
    fresh->dbPath = dbPath;
    fresh->reportColor = reportColor;
    bool ok = fresh->db.openFile(dbPath);
    try {
        if (ok) fresh->db.query(QStringLiteral("select count(*) from zy"));
    } catch (const zy::DbError&) {
        ok = false;
    }
    // A file that cannot be read keeps the connection to the one before it.
    if (ok) {
        slot.ctx = std::move(fresh);
        slot.id = now;
    }
    return slot.ctx.get();
}

QByteArray Sha256(const QByteArray& text)
{
    return QCryptographicHash::hash(text, QCryptographicHash::Sha256);
}

// Equal digests, compared in time independent of where they differ.
bool SameDigest(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return diff == 0;
}

class Server;

// The guard of one connection (see the top of the file).
class Connection : public QObject {
public:
    Connection(QTcpSocket* socket, Server* server);
    ~Connection() override;

    QTcpSocket* const socket;
    qint64 carried = 0;         // bytes the guard has framed that the parser has not read yet
    QList<QByteArray> targets;  // raw targets of the framed requests, oldest first
    QList<bool> closeAfter;     // the client asked to close after that request
    bool busy = false;

    void readyRead();
    void answered();
    void refuse(int status, const QString& error);

private:
    void frame(const QByteArray& bytes);
    bool headDone();
    void timeout();

    Server* server_;
    QByteArray head_;
    qint64 bodyLeft_ = 0;
    bool refused_ = false;
    qint64 drained_ = 0;
    QTimer timer_;
};

class GuardedTcpServer : public QTcpServer {
public:
    explicit GuardedTcpServer(Server* server) : server_(server) {}

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    Server* server_;
};

class Server : public QAbstractHttpServer {
public:
    Server(QString dbPath, std::uint32_t reportColor, QByteArray tokenDigest, int threads)
        : dbPath_(std::move(dbPath)), reportColor_(reportColor), tokenDigest_(std::move(tokenDigest))
    {
        pool_.setMaxThreadCount(threads);
        pool_.setExpiryTimeout(-1);  // each thread keeps its connection
    }
    ~Server() override
    {
        pool_.waitForDone();
        // The connections go before the guards' table does.
        qDeleteAll(servers());
    }

    // The guards of the open connections.
    QHash<const QTcpSocket*, Connection*> guards;

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest&, QTcpSocket*) override {}

private:
    using Job = std::function<Reply(EngineContext&)>;
    Reply route(const QHttpServerRequest& request, const QByteArray& target, Job* job) const;
    bool authorized(const QHttpServerRequest& request) const;
    void respond(QPointer<QTcpSocket> socket, const QHttpServerRequest* request, const Reply& reply,
                 bool close);

    QString dbPath_;
    std::uint32_t reportColor_;
    QByteArray tokenDigest_;  // empty: no token asked
    QThreadPool pool_;
};

QByteArray RawResponse(int status, const QByteArray& body)
{
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + ReasonPhrase(status) +
           "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

Connection::Connection(QTcpSocket* s, Server* server) : QObject(s), socket(s), server_(server)
{
    server_->guards.insert(socket, this);
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { timeout(); });
    // Connected before the parser's own slot, so the guard sees every byte first.
    QObject::connect(socket, &QIODevice::readyRead, this, [this] { readyRead(); });
    timer_.start(kIdleMs);
}

Connection::~Connection()
{
    server_->guards.remove(socket);
}

void Connection::readyRead()
{
    if (refused_) {
        drained_ += socket->skip(socket->bytesAvailable());
        if (drained_ > kMaxDrain)
            socket->abort();
        else
            timer_.start(kDrainMs);
        return;
    }
    const qint64 available = socket->bytesAvailable();
    const qint64 fresh = available - carried;
    carried = 0;
    if (fresh > 0) frame(socket->peek(available).mid(available - fresh));
}

void Connection::frame(const QByteArray& bytes)
{
    qsizetype i = 0;
    while (i < bytes.size() && !refused_) {
        if (bodyLeft_ > 0) {
            const qint64 take = qMin<qint64>(bodyLeft_, bytes.size() - i);
            bodyLeft_ -= take;
            i += take;
            if (bodyLeft_ == 0 && !busy) timer_.stop();
            continue;
        }
        if (head_.isEmpty()) {
            // The parser skips blank characters between requests.
            while (i < bytes.size() && QByteArrayView("\v\n\r \t").contains(bytes.at(i))) ++i;
            if (i == bytes.size()) break;
            timer_.start(kRequestMs);
        }
        const qsizetype old = head_.size();
        const qsizetype take = qMin<qsizetype>(bytes.size() - i, kMaxHead + 1 - old);
        head_.append(bytes.constData() + i, take);
        const qsizetype from = qMax<qsizetype>(0, old - 2);
        const qsizetype lf = head_.indexOf("\n\n", from);
        const qsizetype crlf = head_.indexOf("\n\r\n", from);
        qsizetype end = -1;
        if (lf >= 0) end = lf + 2;
        if (crlf >= 0 && (end < 0 || crlf + 3 < end)) end = crlf + 3;
        if (end < 0) {
            if (head_.size() > kMaxHead) refuse(431, QStringLiteral("the request head is over 16 KB"));
            i += take;
            continue;
        }
        i += end - old;
        head_.truncate(end);
        if (!headDone()) return;
        head_.clear();
        if (bodyLeft_ == 0 && !busy) timer_.stop();
    }
}

// The request line and head fields the framing needs; false when the request was refused.
bool Connection::headDone()
{
    const QList<QByteArray> lines = head_.split('\n');
    const QList<QByteArray> words = lines.first().trimmed().simplified().split(' ');
    if (words.size() != 3 || !words.at(2).startsWith("HTTP/1.")) {
        refuse(400, QStringLiteral("malformed request line"));
        return false;
    }
    qint64 length = 0;
    bool lengthSeen = false;
    bool close = words.at(2) == "HTTP/1.0";
    for (qsizetype n = 1; n < lines.size(); ++n) {
        const QByteArray& line = lines.at(n);
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length") {
            bool ok = !value.isEmpty();
            for (const char c : value) ok = ok && c >= '0' && c <= '9';
            const qint64 v = ok && value.size() <= 12 ? value.toLongLong() : -1;
            if (v < 0 || (lengthSeen && v != length)) {
                refuse(400, QStringLiteral("malformed Content-Length"));
                return false;
            }
            length = v;
            lengthSeen = true;
        } else if (name == "transfer-encoding") {
            refuse(411, QStringLiteral("send the body with a Content-Length"));
            return false;
        } else if (name == "connection") {
            const QByteArray v = value.toLower();
            if (v.contains("close")) close = true;
            if (v.contains("keep-alive")) close = false;
        }
    }
    if (length > kMaxBody) {
        refuse(413, QStringLiteral("the body is over 64 KB"));
        return false;
    }
    targets.append(words.at(1));
    closeAfter.append(close);
    bodyLeft_ = length;
    return true;
}

void Connection::answered()
{
    busy = false;
    if (!head_.isEmpty() || bodyLeft_ > 0) {
        if (!timer_.isActive()) timer_.start(kRequestMs);
    } else {
        timer_.start(kIdleMs);
    }
}

void Connection::timeout()
{
    if (refused_) {
        socket->abort();
    } else if (busy) {
        return;  // the answer is on its way; the engines end by themselves
    } else if (!head_.isEmpty() || bodyLeft_ > 0) {
        refuse(408, QStringLiteral("the request did not arrive in time"));
    } else {
        socket->disconnectFromHost();
    }
}

void Connection::refuse(int status, const QString& error)
{
    refused_ = true;
    timer_.start(kDrainMs);
    // The parser reads nothing more of this connection.
    QObject::disconnect(socket, &QIODevice::readyRead, server_, nullptr);
    if (socket->isTransactionStarted()) socket->commitTransaction();
    socket->skip(socket->bytesAvailable());
    if (busy) {
        socket->abort();
        return;
    }
    socket->write(RawResponse(status, ErrorBody(error)));
    socket->flush();
#ifdef Q_OS_UNIX
    // Say we are done but read what the client still sends, so that it sees the answer
    // instead of a reset.
    if (socket->bytesToWrite() == 0) ::shutdown(static_cast<int>(socket->socketDescriptor()), SHUT_WR);
#endif
}

void GuardedTcpServer::incomingConnection(qintptr descriptor)
{
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    if (server_->guards.size() >= kMaxConnections) {
        socket->write(RawResponse(503, ErrorBody(QStringLiteral("too many connections"))));
        socket->disconnectFromHost();
        QObject::connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
        return;
    }
    // A request is framed before the parser reads it; what a client may have buffered at most.
    socket->setReadBufferSize(2 * (kMaxHead + kMaxBody));
    new Connection(socket, server_);
    addPendingConnection(socket);
}

bool Server::authorized(const QHttpServerRequest& request) const
{
    if (tokenDigest_.isEmpty()) return true;
    QByteArray presented;
    for (const auto& [name, value] : request.headers())
        if (name.compare("authorization", Qt::CaseInsensitive) == 0) presented = value.trimmed();
    const bool bearer = presented.left(7).compare("bearer ", Qt::CaseInsensitive) == 0;
    return SameDigest(Sha256(bearer ? presented.mid(7).trimmed() : QByteArray()), tokenDigest_) && bearer;
}

bool Server::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    Connection* guard = guards.value(socket);
    if (!guard || guard->targets.isEmpty()) {
        socket->abort();
        return true;
    }
    // Further requests of this connection wait until this one is answered.
    guard->carried = socket->bytesAvailable();
    guard->busy = true;
    socket->blockSignals(true);
    const QByteArray target = guard->targets.takeFirst();
    const bool close = guard->closeAfter.takeFirst();

    Job job;
    const Reply now = route(request, target, &job);
    if (!job) {
        respond(socket, &request, now, close);
        return true;
    }
    QPointer<QTcpSocket> peer(socket);
    const QHttpServerRequest* req = &request;
    pool_.start([this, job, peer, req, close] {
        Reply reply;
        try {
            EngineContext* ctx = ThreadContext(dbPath_, reportColor_);
            if (!ctx) {
                reply = Reply{503, ErrorBody(QStringLiteral("the tariff database cannot be opened"))};
            } else {
                ctx->reset();
                reply = job(*ctx);
            }
        } catch (const std::exception& e) {
            reply = Reply{500, ErrorBody(QString::fromUtf8(e.what()))};
        }
        QMetaObject::invokeMethod(
            this, [this, peer, req, reply, close] { respond(peer, req, reply, close); },
            Qt::QueuedConnection);
    });
    return true;
}

void Server::respond(QPointer<QTcpSocket> socket, const QHttpServerRequest* request, const Reply& reply,
                     bool close)
{
    if (!socket) return;
    Connection* guard = guards.value(socket);
    const bool connected = socket->state() == QAbstractSocket::ConnectedState;
    if (connected) {
        QHttpServerResponder r = makeResponder(*request, socket);
        r.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(reply.status));
        r.writeHeader("Content-Type", "application/json; charset=utf-8");
        r.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
        if (!reply.allow.isEmpty()) r.writeHeader("Allow", reply.allow);
        if (reply.challenge) r.writeHeader("WWW-Authenticate", "Bearer");
        if (close) r.writeHeader("Connection", "close");
        r.writeBody(reply.body);
    }
    socket->blockSignals(false);
    if (!connected) {
        socket->deleteLater();
        return;
    }
    if (close) {
        socket->disconnectFromHost();
        return;
    }
    if (guard) guard->answered();
    if (socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(socket, &QAbstractSocket::readyRead, Qt::QueuedConnection);
}

// --- the endpoints -------------------------------------------------------------------------

std::optional<QString> Required(const QueryParams& q, const QString& name, BadParameter* bad)
{
    const std::optional<QString> v = q.text(name);
    if (!v) *bad = BadParameter{name, QStringLiteral("missing")};
    return v;
}

// A value of the calculator's body as text: a JSON string, or a number written back in its
// shortest form (which the decimal check then sees as the client sent it).
std::optional<QString> BodyText(const QJsonValue& v)
{
    if (v.isString()) return v.toString();
    if (v.isDouble()) return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    return std::nullopt;
}

Reply CalcRoute(const QByteArray& body, std::function<Reply(EngineContext&)>* job)
{
    BadParameter bad;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return Bad(BadParameter{QStringLiteral("body"), QStringLiteral("takes a JSON object")});
    const QJsonObject o = doc.object();
    static const QStringList known = {"code",    "terms",     "price",    "quantity", "quantity2",
                                      "freight", "insurance", "exchange", "origin",   "export"};
    for (auto it = o.begin(); it != o.end(); ++it)
        if (!known.contains(it.key()))
            return Bad(BadParameter{it.key().left(40), QStringLiteral("unknown parameter")});
    zy::TaxCalcInput in;
    auto text = [&](const QString& name, bool required, const QString& fallback) -> std::optional<QString> {
        if (!o.contains(name)) {
            if (required) bad = BadParameter{name, QStringLiteral("missing")};
            return required ? std::nullopt : std::optional<QString>(fallback);
        }
        const std::optional<QString> t = BodyText(o.value(name));
        if (!t) bad = BadParameter{name, QStringLiteral("takes a string or a number")};
        return t;
    };
    auto number = [&](const QString& name, bool required, const QString& fallback) -> std::optional<QString> {
        const std::optional<QString> t = text(name, required, fallback);
        // Absent (the default) or, when optional, empty: as the calculator's empty box.
        if (!t || !o.contains(name) || (!required && t->isEmpty())) return t;
        return DecimalValue(name, *t, &bad) ? t : std::nullopt;
    };
    const std::optional<QString> code = text(QStringLiteral("code"), true, {});
    if (!code || !CodeValue(QStringLiteral("code"), *code, &bad)) return Bad(bad);
    const std::optional<QString> terms = text(QStringLiteral("terms"), true, {});
    if (!terms) return Bad(bad);
    if (!QStringList{"CIF", "FOB", "C&F", "C&I"}.contains(*terms))
        return Bad(BadParameter{QStringLiteral("terms"), QStringLiteral("takes CIF, FOB, C&F or C&I")});
    std::optional<QString> price, quantity, quantity2, freight, insurance, exchange;
    if (!(price = number(QStringLiteral("price"), true, {}))) return Bad(bad);
    if (!(quantity = number(QStringLiteral("quantity"), true, {}))) return Bad(bad);
    if (!(quantity2 = number(QStringLiteral("quantity2"), false, QString()))) return Bad(bad);
    if (!quantity2->isEmpty() && quantity2->toDouble() < 0)
        return Bad(BadParameter{QStringLiteral("quantity2"), QStringLiteral("takes a number not below 0")});
    if (!(freight = number(QStringLiteral("freight"), false, QStringLiteral("0")))) return Bad(bad);
    // Absent: not known, 3 per mille on an import's FOB or C&F terms.
    if (!(insurance = number(QStringLiteral("insurance"), false, QString()))) return Bad(bad);
    if (!(exchange = number(QStringLiteral("exchange"), false, QStringLiteral("1")))) return Bad(bad);
    const std::optional<QString> origin = text(QStringLiteral("origin"), false, kDefaultOrigin);
    if (!origin || !TextValue(QStringLiteral("origin"), *origin, &bad)) return Bad(bad);
    const QJsonValue exporting = o.value(QStringLiteral("export"));
    if (!exporting.isUndefined() && !exporting.isBool())
        return Bad(BadParameter{QStringLiteral("export"), QStringLiteral("takes true or false")});
    in.code = *code;
    in.terms = *terms;
    in.price = *price;
    in.quantity = *quantity;
    in.quantity2 = *quantity2;
    in.freight = *freight;
    in.insurance = *insurance;
    in.exchange = *exchange;
    in.origin = origin->trimmed();
    in.importing = !exporting.toBool(false);
    *job = [in](EngineContext& ctx) { return Reply{200, JsonText(CalcAnswer(ctx, in))}; };
    return {};
}

Reply GridReply(const std::optional<GridAnswer>& answer, const QString& parameter)
{
    if (!answer)
        return Bad(
            BadParameter{parameter, QStringLiteral("nothing to look for once blanks and marks are removed")});
    return Reply{answer->failed ? 500 : 200, JsonText(answer->object)};
}

QByteArray OpenApiText()
{
    QFile f(QStringLiteral(":/zytool/openapi.json"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

Reply Server::route(const QHttpServerRequest& request, const QByteArray& target, Job* job) const
{
    if (!authorized(request))
        return Reply{401, ErrorBody(QStringLiteral("this service asks for its token")), {}, true};
    BadParameter bad;
    const std::optional<RequestTarget> t = ParseTarget(target, &bad);
    if (!t) return Bad(bad);
    const QStringList& s = t->segments;
    const QString endpoint = s.size() >= 2 && s.at(0) == QLatin1String("v1") ? s.at(1) : QString();
    // Endpoints with the code as the last segment, and those without.
    static const QStringList withCode = {"audit", "tax", "sheet"};
    static const QStringList plain = {"calc", "search", "rebate", "health", "openapi.json"};
    const bool known =
        (withCode.contains(endpoint) && s.size() == 3) || (plain.contains(endpoint) && s.size() == 2);
    if (!known) return Reply{404, ErrorBody(QStringLiteral("no such path"))};
    const auto method = request.method();
    const bool post = endpoint == QLatin1String("calc");
    if (method != (post ? QHttpServerRequest::Method::Post : QHttpServerRequest::Method::Get))
        return Reply{405, ErrorBody(QStringLiteral("method not allowed")), post ? "POST" : "GET"};

    if (endpoint == QLatin1String("openapi.json")) return Reply{200, OpenApiText()};
    if (post) {
        if (!t->query.isEmpty())
            return Bad(BadParameter{t->query.first().first.left(40), QStringLiteral("unknown parameter")});
        return CalcRoute(request.body(), job);
    }
    static const QHash<QString, QStringList> names = {
        {"audit", {"trade", "origin", "export", "used", "area"}},
        {"tax", {"quantity", "quantity2", "unit-value", "origin", "date", "export"}},
        {"search", {"q", "class"}},
        {"rebate", {"code", "name"}},
        {"sheet", {"origin"}},
        {"health", {}},
    };
    const std::optional<QueryParams> q = QueryParams::Take(*t, names.value(endpoint), &bad);
    if (!q) return Bad(bad);
    auto sw = [&](const QString& name) -> std::optional<bool> {
        return q->has(name) ? SwitchValue(name, *q->text(name), &bad) : std::optional<bool>(false);
    };
    auto txt = [&](const QString& name, const QString& fallback) -> std::optional<QString> {
        return TextValue(name, q->text(name).value_or(fallback), &bad);
    };
    std::optional<QString> code;
    if (s.size() == 3 && !(code = CodeValue(QStringLiteral("code"), s.at(2), &bad))) return Bad(bad);

    if (endpoint == QLatin1String("health")) {
        *job = [](EngineContext& ctx) { return Reply{200, JsonText(HealthAnswer(ctx))}; };
    } else if (endpoint == QLatin1String("audit")) {
        AuditParams p;
        p.code = *code;
        std::optional<QString> trade = txt(QStringLiteral("trade"), kDefaultTrade);
        std::optional<QString> origin = trade ? txt(QStringLiteral("origin"), kDefaultOrigin) : std::nullopt;
        std::optional<bool> exporting = origin ? sw(QStringLiteral("export")) : std::nullopt;
        std::optional<bool> used = exporting ? sw(QStringLiteral("used")) : std::nullopt;
        if (!used) return Bad(bad);
        const QString area = q->text(QStringLiteral("area")).value_or(QStringLiteral("special-zone"));
        if (area != QLatin1String("special-zone") && area != QLatin1String("other-area"))
            return Bad(
                BadParameter{QStringLiteral("area"), QStringLiteral("takes special-zone or other-area")});
        p.trade = *trade;
        p.origin = *origin;
        p.exporting = *exporting;
        p.used = *used;
        p.otherArea = area == QLatin1String("other-area");
        *job = [p](EngineContext& ctx) { return Reply{200, JsonText(AuditAnswer(ctx, p))}; };
    } else if (endpoint == QLatin1String("tax")) {
        TaxParams p;
        p.code = *code;
        std::optional<QString> v;
        std::optional<double> n;
        if (!(v = Required(*q, QStringLiteral("quantity"), &bad)) ||
            !(n = DecimalValue(QStringLiteral("quantity"), *v, &bad)))
            return Bad(bad);
        p.quantity = *n;
        if (!(v = Required(*q, QStringLiteral("unit-value"), &bad)) ||
            !(n = DecimalValue(QStringLiteral("unit-value"), *v, &bad)))
            return Bad(bad);
        p.unitValue = *n;
        if ((v = q->text(QStringLiteral("quantity2")))) {
            if (!(n = DecimalValue(QStringLiteral("quantity2"), *v, &bad))) return Bad(bad);
            if (*n < 0)
                return Bad(
                    BadParameter{QStringLiteral("quantity2"), QStringLiteral("takes a number not below 0")});
            p.quantity2 = *n;
        }
        if ((v = q->text(QStringLiteral("date")))) {
            const std::optional<QDate> date = DateValue(QStringLiteral("date"), *v, &bad);
            if (!date) return Bad(bad);
            p.declarationDate = *date;
        }
        const std::optional<QString> origin = txt(QStringLiteral("origin"), kDefaultOrigin);
        const std::optional<bool> exporting = origin ? sw(QStringLiteral("export")) : std::nullopt;
        if (!exporting) return Bad(bad);
        p.origin = origin->trimmed();
        p.exporting = *exporting;
        *job = [p](EngineContext& ctx) { return Reply{200, JsonText(TaxAnswer(ctx, p))}; };
    } else if (endpoint == QLatin1String("search")) {
        std::optional<QString> text = Required(*q, QStringLiteral("q"), &bad);
        if (text) text = TextValue(QStringLiteral("q"), *text, &bad);
        const std::optional<bool> classTable = text ? sw(QStringLiteral("class")) : std::nullopt;
        if (!classTable) return Bad(bad);
        *job = [text = *text, classTable = *classTable](EngineContext& ctx) {
            return GridReply(SearchAnswer(ctx, text, classTable), QStringLiteral("q"));
        };
    } else if (endpoint == QLatin1String("rebate")) {
        std::optional<QString> c = q->text(QStringLiteral("code"));
        if (c && !c->isEmpty() && !CodeValue(QStringLiteral("code"), *c, &bad)) return Bad(bad);
        const std::optional<QString> name = txt(QStringLiteral("name"), QString());
        if (!name) return Bad(bad);
        *job = [c = c.value_or(QString()), name = *name](EngineContext& ctx) {
            return GridReply(RebateAnswer(ctx, c, name), QStringLiteral("code"));
        };
    } else {  // sheet
        const std::optional<QString> origin = txt(QStringLiteral("origin"), QString());
        if (!origin) return Bad(bad);
        *job = [c = *code, o = origin->trimmed()](EngineContext& ctx) {
            return Reply{200, JsonText(SheetAnswer(ctx, c, o))};
        };
    }
    return {};
}

// HOST:PORT, [IPv6]:PORT, or HOST alone (the default port).
bool ParseListen(const QString& text, QHostAddress* address, quint16* port)
{
    QString host = text;
    QString portText;
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (text.startsWith(QLatin1Char('['))) {
        const qsizetype close = text.indexOf(QLatin1Char(']'));
        if (close < 0) return false;
        host = text.mid(1, close - 1);
        if (close + 1 < text.size()) {
            if (text.at(close + 1) != QLatin1Char(':')) return false;
            portText = text.mid(close + 2);
        }
    } else if (colon >= 0 && text.indexOf(QLatin1Char(':')) == colon) {
        host = text.left(colon);
        portText = text.mid(colon + 1);
    }
    *port = kDefaultPort;
    if (!portText.isNull()) {
        bool ok = !portText.isEmpty();
        for (const QChar c : portText) ok = ok && c.unicode() >= '0' && c.unicode() <= '9';
        const uint p = ok && portText.size() <= 5 ? portText.toUInt() : 70000;
        if (p > 65535) return false;
        *port = static_cast<quint16>(p);
    }
    if (host == QLatin1String("localhost")) {
        *address = QHostAddress(QHostAddress::LocalHost);
        return true;
    }
    return address->setAddress(host);
}

}  // namespace

int Serve(Context& ctx, QStringList args)
{
    const QString usage = QStringLiteral("usage: serve [--listen HOST:PORT] [--token-file FILE]");
    bool bad = false;
    const QString listen =
        TakeOption(args, QStringLiteral("--listen"), &bad).value_or(QStringLiteral("127.0.0.1:8470"));
    const std::optional<QString> tokenFile = TakeOption(args, QStringLiteral("--token-file"), &bad);
    if (bad || !args.isEmpty()) return Usage(usage);
    QHostAddress address;
    quint16 port = 0;
    if (!ParseListen(listen, &address, &port))
        return Usage(QStringLiteral("--listen takes HOST:PORT\n") + usage);

    QByteArray tokenDigest;
    if (tokenFile) {
        QFile f(*tokenFile);
        if (!QFileInfo(*tokenFile).isFile() || !f.open(QIODevice::ReadOnly))
            return Usage(
                QStringLiteral("%1: cannot read the token file").arg(QDir::toNativeSeparators(*tokenFile)));
        const QByteArray token = f.read(4096).split('\n').first().trimmed();
        if (token.isEmpty())
            return Usage(
                QStringLiteral("%1: the token file is empty").arg(QDir::toNativeSeparators(*tokenFile)));
        tokenDigest = Sha256(token);
    } else if (!address.isLoopback()) {
        return Usage(QStringLiteral("listening on %1 needs --token-file").arg(address.toString()));
    }
    if (!ctx.openDatabase()) return kUsage;
    ctx.db.close();

    const int threads = qMax(4, QThread::idealThreadCount() * 2);
    Server server(ctx.dbPath, ctx.reportColor, tokenDigest, threads);
    auto* tcp = new GuardedTcpServer(&server);
    tcp->setMaxPendingConnections(64);
    if (!tcp->listen(address, port)) {
        std::fprintf(stderr, "zytool: %s: %s\n", U8(listen), U8(tcp->errorString()));
        delete tcp;
        return kUsage;
    }
    server.bind(tcp);

    // An installed copy's user folder takes a newer installed database as a start would.
    const QString programs = QCoreApplication::applicationDirPath();
    QTimer installedCheck;
    FileIdentity installedId = Identify(QDir(programs).filePath(zy::TariffConnection::fileName()));
    if (QDir(ctx.folder) == QDir(zy::PerUserFolder()) && zy::IsInstalledFolder(programs)) {
        QObject::connect(&installedCheck, &QTimer::timeout, [&] {
            const FileIdentity now = Identify(QDir(programs).filePath(zy::TariffConnection::fileName()));
            if (!now.valid() || now == installedId) return;
            installedId = now;
            zy::PreparePerUserFolder(programs, ctx.folder);
        });
        installedCheck.start(10'000);
    }

    const QString shown = address.protocol() == QAbstractSocket::IPv6Protocol
                              ? QStringLiteral("[%1]").arg(address.toString())
                              : address.toString();
    std::printf("zytool serve: listening on http://%s:%u\n", U8(shown),
                static_cast<unsigned>(tcp->serverPort()));
    std::fflush(stdout);
    return QCoreApplication::exec() == 0 ? kOk : kUsage;
}

}  // namespace zytool
