/*
 * Answers a client's sign-in, sync, record and file storage calls from a loopback HTTPS server and
 * keeps what it is sent in memory. API and blob routes go through serve, which adds the faults and
 * the delay a test has set; API routes also pass handleApi, which wants an ID token given out by
 * issue. A file upload takes three calls in order: a storage token, the signed PUT of the blob,
 * then the file's record, which is checked against that blob. sendRaw and callLoopback take the
 * other side and play a browser that calls a port on the local machine.
 */
#include "FakeQuorvaneService.h"

#include "cloud/client/QuorvaneIds.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QThread>
#include <QUrlQuery>
#include <QtTest/QTest>

#include <atomic>
#include <thread>

namespace pellwick::test {

QString const FakeQuorvaneService::CLIENT_ID = QStringLiteral("PellwickTestClient0123456789abcd");
// Part of the blob URLs as well as of the file records: storageToken and blobRequest both build
// the path prefix from it.
QString const FakeQuorvaneService::CONTAINER = QStringLiteral("entityfiles");

namespace {

QByteArray errorBody(QString const& error)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("error"), error}}).toJson(QJsonDocument::Compact);
}

} // namespace

// The handlers capture this, so the object must stay where it is while the server can call them.
// They read switches such as answerFromClientState at each request, so a change takes effect from
// the next request on.
FakeQuorvaneService::FakeQuorvaneService(LoopbackHttpsServer::Certificate certificate)
    : m_server(certificate)
{
    m_server.handle("POST", QStringLiteral("/oauth/token"), [this](Request const& request) { return token(request); });
    handleApi("POST", QStringLiteral("synchro"), [this](Request const& request) {
        return Response{200, answerFromClientState ? answerClientState(request.body) : syncAnswerWithFiles()};
    });
    serveUploads();
    // Four random numbers of 8 bytes each make a key of 32 bytes. It is new for each instance, so
    // a storage URL signed by one instance does not pass the signature check of another.
    for (int i = 0; i < 4; ++i) {
        quint64 const part = QRandomGenerator::global()->generate64();
        m_signingKey.append(reinterpret_cast<char const*>(&part), sizeof part);
    }
    serveEntityFiles();
}

// Points a client at this service. The root must come without a slash at its end, because the
// paths added to it start with one; they must stay the paths that authorize checks and that the
// constructor registers.
Quorvane::Auth::Configuration FakeQuorvaneService::configuration(QString const& root)
{
    Quorvane::Auth::Configuration configuration;
    // All three environments get the same root, so the client ends up here whichever of them it
    // picks.
    configuration.development2Root = root;
    configuration.stagingRoot = root;
    configuration.productionRoot = root;
    configuration.login.authUrl = QUrl(root + QStringLiteral("/authorize"));
    configuration.login.tokenUrl = QUrl(root + QStringLiteral("/oauth/token"));
    configuration.login.clientId = CLIENT_ID;
    configuration.login.trustedCas = LoopbackHttpsServer::trustedCas();
    return configuration;
}

// Decodes a form-encoded body. Empty pairs are skipped, a name without "=" gets an empty value,
// and of a repeated name the last value stays.
QMap<QString, QString> FakeQuorvaneService::formFields(QByteArray const& body)
{
    QMap<QString, QString> fields;
    for (QByteArray const& pair : body.split('&')) {
        if (pair.isEmpty())
            continue;
        int const equals = pair.indexOf('=');
        QByteArray name = equals < 0 ? pair : pair.left(equals);
        QByteArray value = equals < 0 ? QByteArray() : pair.mid(equals + 1);
        // Plus signs become spaces before the percent decoding, or an encoded plus would be lost:
        // "a%2Bb+c" gives "a+b c" this way, and "a b c" the other way round.
        name.replace('+', ' ');
        value.replace('+', ' ');
        fields.insert(QUrl::fromPercentEncoding(name), QUrl::fromPercentEncoding(value));
    }
    return fields;
}

// Stands in for the sign-in page and a user who agrees. It checks the client's authorization URL,
// remembers the grant under the given code and returns the redirect that a browser would follow.
// An empty URL means that the request was refused. No HTTP is involved, so the test has to call
// the redirect itself.
QUrl FakeQuorvaneService::authorize(QUrl const& authorizeUrl, QString const& code)
{
    QUrlQuery const query(authorizeUrl);
    auto value = [&query](char const* key) { return query.queryItemValue(QLatin1String(key), QUrl::FullyDecoded); };
    if (authorizeUrl.path() != QLatin1String("/authorize") || value("client_id") != CLIENT_ID
        || value("response_type") != QLatin1String("code") || value("state").isEmpty()
        || value("code_challenge_method") != QLatin1String("S256") || value("code_challenge").isEmpty()) {
        return QUrl();
    }
    QString const redirectUri = value("redirect_uri");
    // token later compares the redirect URI and the challenge with these. Using the same code
    // again replaces the earlier grant and makes the code unused again.
    m_grants.insert(code, Grant{redirectUri, value("code_challenge"), false});
    QUrl redirect(redirectUri);
    QUrlQuery answer;
    answer.addQueryItem(QStringLiteral("code"), code);
    // The state goes back unchanged, so that the client can match the answer to its own request.
    answer.addQueryItem(QStringLiteral("state"), value("state"));
    redirect.setQuery(answer);
    return redirect;
}

// Makes a numbered set of tokens, so the first answer holds "id-token-1" and the second
// "id-token-2", and a test can tell which sign-in or refresh a token came from. Without a refresh
// token in the answer the client has to go on using the one it has.
LoopbackHttpsServer::Response FakeQuorvaneService::issue(bool withRefreshToken)
{
    ++m_issued;
    QString const idToken = QStringLiteral("id-token-%1").arg(m_issued);
    // handleApi looks the bearer token up in this set, so an API call must carry the id_token; the
    // access_token is not accepted there.
    m_idTokens.insert(idToken);
    QJsonObject answer{{QStringLiteral("id_token"), idToken},
        {QStringLiteral("access_token"), QStringLiteral("access-token-%1").arg(m_issued)},
        {QStringLiteral("token_type"), QStringLiteral("Bearer")}, {QStringLiteral("expires_in"), 3600}};
    if (withRefreshToken) {
        // "+" and "/" as base64 tokens have them: they must survive the form encoding.
        QString const refreshToken = QStringLiteral("refresh+token/%1").arg(m_issued);
        m_refreshTokens.insert(refreshToken);
        answer.insert(QStringLiteral("refresh_token"), refreshToken);
    }
    return Response{200, QJsonDocument(answer).toJson(QJsonDocument::Compact),
        "Content-Type: application/json\r\n"};
}

// The token endpoint, for both the code exchange and the refresh. It is registered on the server
// directly and not through serve, so neither the faults kept in m_faults nor answerDelayMs apply
// to it.
LoopbackHttpsServer::Response FakeQuorvaneService::token(Request const& request)
{
    // The client sees only the OAuth error code, which is "invalid_grant" for several causes. The
    // exact cause goes into m_tokenErrors, where it can be told which check failed.
    auto refuse = [this](QString const& error, QString const& why) {
        m_tokenErrors.append(why);
        return Response{400, errorBody(error), "Content-Type: application/json\r\n"};
    };
    if (!request.header("Content-Type").startsWith("application/x-www-form-urlencoded"))
        return refuse(QStringLiteral("invalid_request"), QStringLiteral("not form-encoded"));
    QMap<QString, QString> const fields = formFields(request.body);
    if (fields.value(QStringLiteral("client_id")) != CLIENT_ID)
        return refuse(QStringLiteral("invalid_client"), QStringLiteral("client_id"));
    QString const grantType = fields.value(QStringLiteral("grant_type"));
    if (grantType == QLatin1String("authorization_code")) {
        auto grant = m_grants.find(fields.value(QStringLiteral("code")));
        if (grant == m_grants.end() || grant->used)
            return refuse(QStringLiteral("invalid_grant"), QStringLiteral("code"));
        if (fields.value(QStringLiteral("redirect_uri")) != grant->redirectUri)
            return refuse(QStringLiteral("invalid_grant"), QStringLiteral("redirect_uri"));
        // The PKCE check: the SHA-256 of the verifier, as base64url without padding, must equal
        // the challenge sent to authorize. The 32 bytes of the hash give 43 characters; with the
        // "=" padding or the plain base64 alphabet a correct verifier could fail.
        QByteArray const challenge = QCryptographicHash::hash(fields.value(QStringLiteral("code_verifier")).toLatin1(),
            QCryptographicHash::Sha256)
                                         .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
        if (QString::fromLatin1(challenge) != grant->challenge)
            return refuse(QStringLiteral("invalid_grant"), QStringLiteral("code_verifier"));
        // Set only after all checks have passed, so an exchange with a wrong verifier or redirect
        // URI does not use up the code, while a second good exchange is refused.
        grant->used = true;
        ++m_codeExchanges;
        return issue(true);
    }
    if (grantType == QLatin1String("refresh_token")) {
        QString const refreshToken = fields.value(QStringLiteral("refresh_token"));
        if (!m_refreshTokens.contains(refreshToken))
            return refuse(QStringLiteral("invalid_grant"), QStringLiteral("refresh_token"));
        // With rotation the old token is dropped and issue gives a new one, so using the old one
        // again ends in "invalid_grant". Without rotation the old token stays valid and the answer
        // carries none.
        if (rotateRefreshTokens)
            m_refreshTokens.remove(refreshToken);
        return issue(rotateRefreshTokens);
    }
    return refuse(QStringLiteral("unsupported_grant_type"), grantType);
}

void FakeQuorvaneService::handleApi(QByteArray const& method, QString const& pattern, LoopbackHttpsServer::Handler handler)
{
    serve(method, QStringLiteral("/api/") + pattern, [this, handler](Request const& request) {
        QByteArray const authorization = request.header("Authorization");
        // The 7 is the length of "Bearer " with its space; what follows must be exactly an ID
        // token that was given out.
        if (!authorization.startsWith("Bearer ") || !m_idTokens.contains(QString::fromUtf8(authorization.mid(7))))
            return Response{401, QByteArrayLiteral("{\"message\":\"Authorization has been denied for this request.\"}")};
        return handler(request);
    });
}

// Registers a route by its full path and wraps its handler: first serverError, which may answer in
// its place, then the handler, then withFault on what it returned. For the faults applied by
// withFault the handler has therefore done its work, and the client just does not get a proper
// answer.
void FakeQuorvaneService::serve(QByteArray const& method, QString const& pattern, LoopbackHttpsServer::Handler handler)
{
    m_server.handle(method, pattern, [this, handler](Request const& request) {
        // A service that fails with a server error has done nothing of the request.
        Response failure;
        if (serverError(request, &failure))
            return failure;
        return withFault(request, handler(request));
    });
}

// Sets the one fault of a method and pattern in place of an earlier one; Fault::None just removes
// it. The pattern is compared with the whole request path, so it needs the "/api/" that handleApi
// adds by itself. What bytes means depends on the fault: the place of the cut for CutAnswer and
// CutRequest, the status code for ServerError.
void FakeQuorvaneService::setFault(QByteArray const& method, QString const& pattern, Fault fault, qint64 bytes)
{
    // Runs from the end, so that removing an entry does not move one that is still to be looked
    // at.
    for (int i = m_faults.size() - 1; i >= 0; --i) {
        if (m_faults.at(i).method == method && m_faults.at(i).pattern == pattern)
            m_faults.removeAt(i);
    }
    // A cut request has to be dealt with by the server, before a handler sees it, so it is not
    // kept in m_faults. Other faults pass -1 here.
    m_server.dropRequestsAfter(method, pattern, fault == Fault::CutRequest ? bytes : -1);
    if (fault != Fault::None && fault != Fault::CutRequest)
        m_faults.append({method, pattern, fault, bytes});
}

// Registers the routes that create and update records. Sessions, tracks, layouts and vehicles
// share postRecord and putRecord and differ only in the kind under which m_records keeps them.
void FakeQuorvaneService::serveUploads()
{
    auto post = [this](QString const& kind) { return [this, kind](Request const& request) { return postRecord(kind, request); }; };
    auto put = [this](QString const& kind) {
        return [this, kind](Request const& request) { return putOrHoldRecord(kind, request); };
    };
    handleApi("POST", QStringLiteral("sessions"), post(QStringLiteral("session")));
    handleApi("PUT", QStringLiteral("sessions/*"), put(QStringLiteral("session")));
    handleApi("POST", QStringLiteral("tracks"), post(QStringLiteral("track")));
    handleApi("PUT", QStringLiteral("tracks/*"), put(QStringLiteral("track")));
    // Below a track only "tracks/<track id>/layouts" takes a POST.
    handleApi("POST", QStringLiteral("tracks/*"), [this](Request const& request) {
        // "/api/tracks/T1/layouts" splits into "", "api", "tracks", "T1" and "layouts": five
        // segments, because of the leading slash, with the track id at index 3.
        QStringList const segments = request.url.path().split(QLatin1Char('/'));
        if (segments.size() != 5 || segments.at(4) != QLatin1String("layouts"))
            return Response{404, "{\"message\":\"No such resource.\"}"};
        // The layout names its track in the body as well, and the two must agree before the layout
        // is kept.
        QString const trackId = QJsonDocument::fromJson(request.body).object().value(QStringLiteral("trackId")).toString();
        if (trackId != segments.at(3))
            return Response{400, "{\"message\":\"The layout belongs to another track.\"}"};
        return postRecord(QStringLiteral("layout"), request);
    });
    handleApi("PUT", QStringLiteral("layouts/*"), put(QStringLiteral("layout")));
    handleApi("POST", QStringLiteral("vehicles"), post(QStringLiteral("vehicle")));
    handleApi("PUT", QStringLiteral("vehicles/*"), put(QStringLiteral("vehicle")));
    handleApi("POST", QStringLiteral("invitations"), [this](Request const& request) { return postInvitation(request); });
}

// Takes an invitation to a session for a user or a team. The type names are compared without
// regard to case. The checks run from the recipient to the target, so the first thing wrong
// decides the answer.
LoopbackHttpsServer::Response FakeQuorvaneService::postInvitation(Request const& request)
{
    QJsonObject const invitation = QJsonDocument::fromJson(request.body).object();
    auto text = [&invitation](char const* key) { return invitation.value(QLatin1String(key)).toString(); };
    if (text("recipientSpec").trimmed().isEmpty())
        return Response{400, "{\"message\":\"The invitation has no recipient.\"}"};
    QString const recipientType = text("recipientType").toLower();
    if (recipientType != QLatin1String("user") && recipientType != QLatin1String("team"))
        return Response{400, "{\"message\":\"Unknown recipient type.\"}"};
    if (text("targetType").toLower() != QLatin1String("session"))
        return Response{400, "{\"message\":\"Only sessions can be shared.\"}"};
    // An unknown id gives an empty object here. A session that is only marked as deleted is still
    // in the map, so the mark is checked too; both cases end in 404.
    QJsonObject const session = m_records.value(QStringLiteral("session")).value(text("targetSpec"));
    if (session.isEmpty() || session.value(QStringLiteral("deleted")).toBool())
        return Response{404, "{\"message\":\"No such session.\"}"};
    QMap<QString, QJsonObject>& invitations = m_records[QStringLiteral("invitation")];
    // The number of invitations so far serves as the key: the first is kept under "0", the next
    // under "1". This works only as long as none is taken out of the map.
    invitations.insert(QString::number(invitations.size()), invitation);
    return Response{201, request.body, "Content-Type: application/json\r\n"};
}

// Answers an update at once, or holds it back when a test has asked for that, which leaves the
// client waiting until releaseUpdate is called.
LoopbackHttpsServer::Response FakeQuorvaneService::putOrHoldRecord(QString const& kind, Request const& request)
{
    // One update at most is held. While it waits, further updates are carried out at once, and a
    // holdNextUpdate set again meanwhile stays set for an update after the release.
    if (!holdNextUpdate || !m_heldUpdate.isEmpty())
        return putRecord(kind, request);
    holdNextUpdate = false;
    m_heldUpdate = kind;
    m_heldRequest = request;
    return Response::faulty(Response::Fault::Hold);
}

// Carries out the held update now and not when it arrived. A change made to the record in between
// therefore counts: the row version no longer matches and the held client gets a 412. The answer
// goes straight to the server, past withFault. With nothing held the call does nothing.
void FakeQuorvaneService::releaseUpdate()
{
    if (m_heldUpdate.isEmpty())
        return;
    Response const answer = putRecord(m_heldUpdate, m_heldRequest);
    m_heldUpdate.clear();
    m_server.releaseHeld(answer);
}

// Stores a record under its id, in place of an earlier one, and answers with it as stored, so that
// the client learns the new row version it must send with its next update. The callers have
// checked the id.
LoopbackHttpsServer::Response FakeQuorvaneService::keepRecord(QString const& kind, QJsonObject record)
{
    // Putting "row-" in front makes each version differ from the one before: a record posted
    // without a version gets "row-", and its first update "row-row-".
    record.insert(QStringLiteral("rowVersion"), QStringLiteral("row-%1").arg(record.value(QStringLiteral("rowVersion")).toString()));
    m_records[kind].insert(record.value(QStringLiteral("id")).toString(), record);
    return Response{200, QJsonDocument(record).toJson(QJsonDocument::Compact), "Content-Type: application/json\r\n"};
}

// Creates a record and refuses an id that is taken. A body that is not a JSON object counts as a
// record without an id.
LoopbackHttpsServer::Response FakeQuorvaneService::postRecord(QString const& kind, Request const& request)
{
    QJsonObject const record = QJsonDocument::fromJson(request.body).object();
    QString const id = record.value(QStringLiteral("id")).toString();
    if (id.isEmpty())
        return Response{400, "{\"message\":\"The record has no id.\"}"};
    // Deleted records stay in the map with their mark, so their ids cannot be posted again either.
    if (m_records.value(kind).contains(id))
        return Response{409, "{\"message\":\"A record with this id exists already.\"}"};
    return keepRecord(kind, record);
}

// Updates a record only if the client knows its current state. The checks go from the request to
// the stored record: 400 for an id that is not the path's, 404 for an unknown record, 412 for a
// deleted one or an outdated row version. A PUT does not create a record.
LoopbackHttpsServer::Response FakeQuorvaneService::putRecord(QString const& kind, Request const& request)
{
    QJsonObject const record = QJsonDocument::fromJson(request.body).object();
    QString const id = record.value(QStringLiteral("id")).toString();
    if (id.isEmpty() || id != request.url.path().section(QLatin1Char('/'), -1))
        return Response{400, "{\"message\":\"The id of the record is not the id of the path.\"}"};
    auto const held = m_records.value(kind).constFind(id);
    if (held == m_records.value(kind).constEnd())
        return Response{404, "{\"message\":\"No such record.\"}"};
    if (held->value(QStringLiteral("deleted")).toBool())
        return Response{412, "{\"message\":\"The record was deleted in the meantime.\"}"};
    // The client must send the version it last received. If two clients both hold "row-" and the
    // first one updates, the stored version becomes "row-row-" and the second one is refused.
    if (record.value(QStringLiteral("rowVersion")).toString() != held->value(QStringLiteral("rowVersion")).toString())
        return Response{412, "{\"message\":\"The record was changed in the meantime.\"}"};
    return keepRecord(kind, record);
}

// Marks the record as deleted and keeps it, so that putRecord can answer 412 instead of 404 and
// answerClientState can tell other clients of the deletion. A record that is unknown or already
// deleted is left alone, so its row version does not change again.
void FakeQuorvaneService::deleteRecord(QString const& kind, QString const& id)
{
    auto const held = m_records[kind].find(id);
    if (held == m_records[kind].end() || held->value(QStringLiteral("deleted")).toBool())
        return;
    held->insert(QStringLiteral("deleted"), true);
    held->insert(QStringLiteral("rowVersion"), QStringLiteral("row-%1").arg(held->value(QStringLiteral("rowVersion")).toString()));
}

// Compares the client's list of what it holds with the stored records and answers with the
// differences, kind by kind, sessions last. Mostly it only reads, but an object that the client
// has deleted is marked as deleted here too. A body that cannot be parsed counts as a client that
// holds nothing.
QByteArray FakeQuorvaneService::answerClientState(QByteArray const& clientState)
{
    QJsonObject const state = QJsonDocument::fromJson(clientState).object();
    QJsonArray diffs;
    for (QString const& kind : {QStringLiteral("track"), QStringLiteral("layout"), QStringLiteral("vehicle"), QStringLiteral("session")}) {
        // A copy taken before the loop: a deletion made below changes m_records but not this map.
        QMap<QString, QJsonObject> const held = m_records.value(kind);
        for (QJsonValue const& value : state.value(kind).toArray()) {
            QJsonObject const object = value.toObject();
            QString const id = object.value(QStringLiteral("id")).toString();
            QJsonObject diff{{QStringLiteral("type"), kind}, {QStringLiteral("id"), id}};
            bool const deletedHere = object.value(QStringLiteral("state")).toString() == QLatin1String("deleted");
            // Unknown here: the client is asked to post the object, unless it has deleted it, in
            // which case neither side has it and there is nothing to say.
            if (!held.contains(id)) {
                if (!deletedHere)
                    diff.insert(QStringLiteral("op"), QStringLiteral("post"));
            } else if (held.value(id).value(QStringLiteral("deleted")).toBool()) {
                if (!deletedHere)
                    diff.insert(QStringLiteral("op"), QStringLiteral("delete"));
            } else if (deletedHere) {
                // The deletion is taken over whatever row version the client names, and the client
                // gets no diff for it.
                deleteRecord(kind, id);
            } else if (object.value(QStringLiteral("rowVersion")).toString()
                       != held.value(id).value(QStringLiteral("rowVersion")).toString()) {
                // The service's record wins over a client that does not have it.
                diff.insert(QStringLiteral("op"), QStringLiteral("update"));
                // The whole record goes along, so the client can replace its own without another
                // call. This case comes before the one for "modified", so a client with local
                // changes on an old version gets the update and not a patch.
                diff.insert(QStringLiteral("entity"), held.value(id));
            } else if (object.value(QStringLiteral("state")).toString() == QLatin1String("modified")) {
                // The versions agree and only the client has changes, so it is asked to send them.
                diff.insert(QStringLiteral("op"), QStringLiteral("patch"));
            }
            // A diff without an op means that both sides agree, and is left out.
            if (diff.contains(QStringLiteral("op")))
                diffs.append(diff);
        }
        if (!addWhatTheClientLacks)
            continue;
        // The ids the client named, in whatever state. Those were dealt with above, so an object
        // that it has just deleted is not handed back to it as new.
        QSet<QString> named;
        for (QJsonValue const& value : state.value(kind).toArray())
            named.insert(value.toObject().value(QStringLiteral("id")).toString());
        for (QJsonObject const& record : held) {
            QString const id = record.value(QStringLiteral("id")).toString();
            if (named.contains(id) || record.value(QStringLiteral("deleted")).toBool())
                continue;
            diffs.append(QJsonObject{{QStringLiteral("op"), QStringLiteral("add")}, {QStringLiteral("type"), kind},
                                     {QStringLiteral("id"), id}, {QStringLiteral("entity"), record}});
            if (kind != QLatin1String("session"))
                continue;
            // The files of a session follow right after it, so the client has read the session
            // before a file refers to it.
            for (QJsonObject const& file : m_files) {
                if (file.value(QStringLiteral("entityId")).toString() == id) {
                    diffs.append(QJsonObject{{QStringLiteral("op"), QStringLiteral("add")},
                                             {QStringLiteral("type"), QStringLiteral("entityFile")},
                                             {QStringLiteral("id"), file.value(QStringLiteral("id"))},
                                             {QStringLiteral("entity"), file}});
                }
            }
        }
    }
    return QJsonDocument(diffs).toJson(QJsonDocument::Compact);
}

// Looks for a ServerError fault for this request and fills in the failure only when it returns
// true. serve calls it before the handler, so a failed request leaves no trace in the records. A
// fault without a method fits every method, and the first fitting fault counts.
bool FakeQuorvaneService::serverError(Request const& request, Response* failure) const
{
    QString const path = request.url.path();
    for (PathFault const& fault : m_faults) {
        if (fault.fault != Fault::ServerError || (!fault.method.isEmpty() && fault.method != request.method))
            continue;
        if (fault.pattern.endsWith(QLatin1Char('*')) ? !path.startsWith(fault.pattern.chopped(1)) : path != fault.pattern)
            continue;
        *failure = Response(fault.bytes > 0 ? int(fault.bytes) : 503, QByteArrayLiteral("{\"message\":\"The service is unavailable.\"}"));
        failure->delayMs = answerDelayMs;
        return true;
    }
    return false;
}

// Puts the delay and all fitting faults on a finished answer, so a general pattern and an exact
// one can both act on the same request. The longer of the answer's own delay and answerDelayMs
// counts.
LoopbackHttpsServer::Response FakeQuorvaneService::withFault(Request const& request, Response response) const
{
    response.delayMs = qMax(response.delayMs, answerDelayMs);
    QString const path = request.url.path();
    for (PathFault const& fault : m_faults) {
        if (!fault.method.isEmpty() && fault.method != request.method)
            continue;
        if (fault.pattern.endsWith(QLatin1Char('*')) ? !path.startsWith(fault.pattern.chopped(1)) : path != fault.pattern)
            continue;
        switch (fault.fault) {
        case Fault::DamagedBody:
            // Half of the body and one stray byte: a body of 10 bytes becomes 6, which no longer
            // parses as the JSON object or array it was.
            response.body = response.body.left(response.body.size() / 2) + '\x7f';
            break;
        case Fault::CutAnswer:
            response.cutAfter = fault.bytes;
            break;
        case Fault::NoLength:
            response.announcedLength = -2;
            break;
        case Fault::None:
        case Fault::ServerError: // answered before the handler ran (serverError)
        case Fault::CutRequest:
            break;
        }
    }
    return response;
}

// Stores a file as if it had been uploaded and returns its new id. The path follows the
// "Sessions/<entity id>/" rule that fileRefusal checks, and the size is taken from the data, so
// the record fits its blob.
QString FakeQuorvaneService::storeEntityFile(QString const& entityId, int category, QByteArray const& data)
{
    QString const id = Quorvane::generateObjectId();
    QString const path = QStringLiteral("Sessions/%1/%2").arg(entityId, id);
    seedFile(QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("ownerId"), QStringLiteral("owner")},
                 {QStringLiteral("entityId"), entityId}, {QStringLiteral("typeCategoryId"), category},
                 {QStringLiteral("size"), data.size()}, {QStringLiteral("storageFilePath"), path},
                 {QStringLiteral("storageContainerName"), CONTAINER}, {QStringLiteral("rowVersion"), QStringLiteral("v0")}},
        data);
    return id;
}

// Puts a file in place without any request. A record that the service would refuse is stored all
// the same, with just a warning in the test's output, so look there if a seeded file behaves
// oddly.
void FakeQuorvaneService::seedFile(QJsonObject const& record, QByteArray const& data)
{
    QString const path = record.value(QStringLiteral("storageFilePath")).toString();
    // The blob has to be there before fileRefusal is asked, since that looks the path up in
    // m_blobs.
    m_blobs.insert(path, data);
    m_blobSizes.insert(path, data.size());
    // Seeded only as an upload would leave it: a record its own POST would take.
    QString const refusal = fileRefusal(record);
    if (!refusal.isEmpty())
        qWarning("The fake cloud was seeded with a file it would refuse: %s", qPrintable(refusal));
    m_files.insert(record.value(QStringLiteral("id")).toString(), record);
}

// Like storeEntityFile, with the sub-category, the dates and the type in the record as well, and
// starting from version "v1".
QString FakeQuorvaneService::storeSessionFile(QString const& sessionId, int category, int subCategory, QByteArray const& data)
{
    QString const id = Quorvane::generateObjectId();
    QString const path = QStringLiteral("Sessions/%1/%2").arg(sessionId, id);
    QString const now = Quorvane::formatDateTime(QDateTime::currentDateTimeUtc(), 0);
    seedFile(QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("ownerId"), QStringLiteral("owner")},
                 {QStringLiteral("entityId"), sessionId}, {QStringLiteral("typeCategoryId"), category},
                 {QStringLiteral("typeSubCategoryId"), subCategory}, {QStringLiteral("size"), data.size()},
                 {QStringLiteral("storageFilePath"), path}, {QStringLiteral("storageContainerName"), CONTAINER},
                 {QStringLiteral("createdOn"), now}, {QStringLiteral("updatedOn"), now},
                 {QStringLiteral("type"), QStringLiteral("entityFile")}, {QStringLiteral("rowVersion"), QStringLiteral("v1")}},
        data);
    return id;
}

// Gives a stored file new content under the same id and path, as if another client had changed it.
// Version, size and date move along with the data, or the record would no longer describe its
// blob. An unknown id is ignored.
void FakeQuorvaneService::replaceEntityFile(QString const& id, QByteArray const& data)
{
    auto const file = m_files.find(id);
    if (file == m_files.end())
        return;
    QString const version = file->value(QStringLiteral("rowVersion")).toString();
    // The number after the "v" goes up by one, "v1" to "v2"; a version without a readable number
    // becomes "v1".
    file->insert(QStringLiteral("rowVersion"), QStringLiteral("v%1").arg(version.mid(1).toInt() + 1));
    file->insert(QStringLiteral("size"), data.size());
    file->insert(QStringLiteral("updatedOn"), Quorvane::formatDateTime(QDateTime::currentDateTimeUtc(), 0));
    m_blobs.insert(file->value(QStringLiteral("storageFilePath")).toString(), data);
    m_blobSizes.insert(file->value(QStringLiteral("storageFilePath")).toString(), data.size());
}

// Changes one field of a stored record without the checks of fileRefusal and without touching the
// blob or the row version, so the record can be made to disagree with its blob. An unknown id is
// ignored.
void FakeQuorvaneService::setFileField(QString const& id, QString const& key, QJsonValue const& value)
{
    auto const file = m_files.find(id);
    if (file != m_files.end())
        file->insert(key, value);
}

// Adds to the answer set by the test the stored files of each session that it adds or updates,
// with the session's own op. An answer that is no JSON array, or that gets no files, is returned
// byte for byte as it was set, so a broken answer reaches the client broken.
QByteArray FakeQuorvaneService::syncAnswerWithFiles() const
{
    QJsonDocument const answer = QJsonDocument::fromJson(syncAnswer);
    if (!answer.isArray())
        return syncAnswer;
    QJsonArray diffs = answer.array();
    // Runs over the original array while diffs grows, so the added file entries are not looked at
    // themselves.
    for (QJsonValue const value : answer.array()) {
        QJsonObject const diff = value.toObject();
        QString const op = diff.value(QStringLiteral("op")).toString();
        if (diff.value(QStringLiteral("type")).toString() != QLatin1String("session")
            || (op != QLatin1String("add") && op != QLatin1String("update"))) {
            continue;
        }
        QString const sessionId = diff.value(QStringLiteral("id")).toString();
        for (QJsonObject const& file : m_files) {
            if (file.value(QStringLiteral("entityId")).toString() == sessionId) {
                diffs.append(QJsonObject{{QStringLiteral("op"), op}, {QStringLiteral("type"), QStringLiteral("entityFile")},
                    {QStringLiteral("id"), file.value(QStringLiteral("id"))}, {QStringLiteral("entity"), file}});
            }
        }
    }
    if (diffs.size() == answer.array().size())
        return syncAnswer;
    return QJsonDocument(diffs).toJson(QJsonDocument::Compact);
}

// Signs a blob path together with its expiry time, as an HMAC-SHA256 in hex. Both are part of the
// signed text, so a URL with another path or a later "se" no longer fits its signature.
QByteArray FakeQuorvaneService::signature(QString const& blobPath, qint64 expiry) const
{
    return QMessageAuthenticationCode::hash(blobPath.toUtf8() + '\n' + QByteArray::number(expiry), m_signingKey,
        QCryptographicHash::Sha256)
        .toHex();
}

// Makes the signed address of one blob, for reading and for writing. The token starts with "?" and
// can be put directly behind the URL. A negative tokenLifetimeSeconds gives a token that has
// already expired.
LoopbackHttpsServer::Response FakeQuorvaneService::storageToken(QString const& storageFilePath) const
{
    QString const blobPath = QStringLiteral("/blob/%1/%2").arg(CONTAINER, storageFilePath);
    qint64 const expiry = QDateTime::currentSecsSinceEpoch() + tokenLifetimeSeconds;
    QString const query = QStringLiteral("?se=%1&sig=%2").arg(expiry).arg(QString::fromLatin1(signature(blobPath, expiry)));
    // The signature covers the path before percent encoding, and blobRequest checks it against the
    // decoded path of the request, so a name with a space still matches. The slashes are kept as
    // they are.
    QJsonObject const token{{QStringLiteral("blobUrl"), root() + QString::fromLatin1(QUrl::toPercentEncoding(blobPath, "/"))},
        {QStringLiteral("sasToken"), query}, {QStringLiteral("container"), CONTAINER}};
    return Response(200, QJsonDocument(token).toJson(QJsonDocument::Compact), "Content-Type: application/json\r\n");
}

// Serves the blobs themselves, with the signature in the URL as the only proof of access. A client
// that sends its bearer token along is refused. The signature is checked before the expiry time,
// because only a matching signature shows that the time is the one given out.
LoopbackHttpsServer::Response FakeQuorvaneService::blobRequest(Request const& request)
{
    if (!request.header("Authorization").isEmpty())
        return Response(403, "Authentication with a bearer token is not supported here.");
    QString const blobPath = request.url.path();
    QUrlQuery const query(request.url);
    qint64 const expiry = query.queryItemValue(QStringLiteral("se")).toLongLong();
    QByteArray const sig = query.queryItemValue(QStringLiteral("sig")).toLatin1();
    if (sig.isEmpty() || sig != signature(blobPath, expiry))
        return Response(403, "The signature does not match.");
    if (expiry < QDateTime::currentSecsSinceEpoch())
        return Response(403, "The signature has expired.");
    // What remains after the container is the storageFilePath of the file's record, the key of
    // m_blobs and m_blobSizes.
    QString const storagePath = blobPath.mid(QStringLiteral("/blob/%1/").arg(CONTAINER).size());
    if (request.method == "PUT") {
        if (request.header("x-ms-blob-type") != "BlockBlob")
            return Response(400, "Missing or unsupported blob type.");
        m_blobBytesWritten += request.body.size();
        // Without keepBlobs the content is dropped to save memory, but the entry stays and the
        // real size is kept beside it, so the file's record can still be checked. A GET then
        // returns an empty body.
        m_blobs.insert(storagePath, keepBlobs ? request.body : QByteArray());
        m_blobSizes.insert(storagePath, request.body.size());
        return Response(201);
    }
    if (request.method == "GET" && m_blobs.contains(storagePath))
        return Response(200, m_blobs.value(storagePath), "Content-Type: application/octet-stream\r\n");
    return Response(404, "The blob does not exist.");
}

// Registers the file routes: listing, storage tokens, the blobs, and creating and deleting file
// records. A storage token can be had by file id for a stored file, or by path for a blob whose
// record does not exist yet.
void FakeQuorvaneService::serveEntityFiles()
{
    handleApi("GET", QStringLiteral("entityfiles"), [this](Request const& request) {
        QUrlQuery const query(request.url);
        QString const entityId = query.queryItemValue(QStringLiteral("entityid"));
        int const category = query.queryItemValue(QStringLiteral("category")).toInt();
        int const page = qMax(1, query.queryItemValue(QStringLiteral("page")).toInt());
        // A missing or unreadable page size is read as 0 and becomes 1; the page number is raised
        // to 1 in the same way.
        int const pageSize = qBound(1, query.queryItemValue(QStringLiteral("pageSize")).toInt(), 1000);
        QJsonArray all;
        for (QJsonObject const& file : qAsConst(m_files)) {
            if (file.value(QStringLiteral("entityId")).toString() == entityId
                && file.value(QStringLiteral("typeCategoryId")).toInt() == category) {
                all.append(file);
            }
        }
        QJsonArray listed;
        // With 5 files and a page size of 2, page 3 runs from index 4 up to min(5, 6) = 5 and
        // lists one file; the page count is (5 + 2 - 1) / 2 = 3. A page past the end is empty.
        for (int i = (page - 1) * pageSize; i < qMin(all.size(), page * pageSize); ++i)
            listed.append(all.at(i));
        QJsonObject const paging{{QStringLiteral("currentPage"), page}, {QStringLiteral("pageSize"), pageSize},
            {QStringLiteral("totalCount"), all.size()}, {QStringLiteral("totalPages"), (all.size() + pageSize - 1) / pageSize}};
        return Response(200, QJsonDocument(listed).toJson(QJsonDocument::Compact),
            "Content-Type: application/json\r\nX-Pagination: " + QJsonDocument(paging).toJson(QJsonDocument::Compact) + "\r\n");
    });
    handleApi("GET", QStringLiteral("storagesecurity/*"), [this](Request const& request) {
        auto const file = m_files.constFind(request.url.path().section(QLatin1Char('/'), -1));
        if (file == m_files.constEnd())
            return Response(404, "{\"message\":\"No such file.\"}");
        return storageToken(file->value(QStringLiteral("storageFilePath")).toString());
    });
    handleApi("POST", QStringLiteral("storagesecurity"), [this](Request const& request) {
        QString const path = QJsonDocument::fromJson(request.body).object().value(QStringLiteral("FileName")).toString();
        if (path.isEmpty() || path.contains(QLatin1String("..")))
            return Response(400, "{\"message\":\"FileName is required.\"}");
        return storageToken(path);
    });
    // Goes through serve and not handleApi, since blobRequest refuses the bearer token that
    // handleApi asks for. No method is named, as blobRequest tells PUT and GET apart itself.
    serve(QByteArray(), QStringLiteral("/blob/*"), [this](Request const& request) { return blobRequest(request); });
    handleApi("POST", QStringLiteral("entityFiles"), [this](Request const& request) { return postEntityFile(request); });
    handleApi("DELETE", QStringLiteral("entityFiles/*"), [this](Request const& request) {
        QString const id = request.url.path().section(QLatin1Char('/'), -1);
        if (!m_files.contains(id))
            return Response(404, "{\"message\":\"No such file.\"}");
        // Record, blob and size go together, so that no token and no content can be had for the
        // file afterwards.
        QString const path = m_files.take(id).value(QStringLiteral("storageFilePath")).toString();
        m_blobs.remove(path);
        m_blobSizes.remove(path);
        return Response(204);
    });
}

// Says why a file record would be refused, or returns an empty string if it is fine. Shared by
// postEntityFile and seedFile, so uploaded and seeded files are measured by the same rules.
QString FakeQuorvaneService::fileRefusal(QJsonObject const& record) const
{
    QString const path = record.value(QStringLiteral("storageFilePath")).toString();
    if (record.value(QStringLiteral("id")).toString().isEmpty() || !m_blobs.contains(path))
        return QStringLiteral("The file's blob has not been written.");
    // The record must describe its blob: its size, and a path in the folder of its entity.
    QString const entityId = record.value(QStringLiteral("entityId")).toString();
    // The size noted at the upload counts, because with keepBlobs off the stored blob is empty;
    // the blob's own size is used only where none was noted.
    if (record.value(QStringLiteral("size")).toVariant().toLongLong() != m_blobSizes.value(path, m_blobs.value(path).size()))
        return QStringLiteral("The size is not the size of the blob.");
    if (entityId.isEmpty() || !path.startsWith(QStringLiteral("Sessions/%1/").arg(entityId)))
        return QStringLiteral("The blob is not in the folder of the entity.");
    return QString();
}

// The last step of an upload. It works only after the blob has been written, and the record is
// checked before its id, so a faulty record with a known id gets 400 and not 409.
LoopbackHttpsServer::Response FakeQuorvaneService::postEntityFile(Request const& request)
{
    QJsonObject record = QJsonDocument::fromJson(request.body).object();
    QString const id = record.value(QStringLiteral("id")).toString();
    QString const refusal = fileRefusal(record);
    if (!refusal.isEmpty())
        return Response(400, QJsonDocument(QJsonObject{{QStringLiteral("message"), refusal}}).toJson(QJsonDocument::Compact));
    if (m_files.contains(id))
        return Response(409, "{\"message\":\"A file with this id exists already.\"}");
    // The version comes from the length of the request log and replaces whatever the client sent;
    // the answer carries it back.
    record.insert(QStringLiteral("rowVersion"), QStringLiteral("v%1").arg(m_server.log().size()));
    m_files.insert(id, record);
    return Response(201, QJsonDocument(record).toJson(QJsonDocument::Compact), "Content-Type: application/json\r\n");
}

// Picks from the server's log the requests with this method and path, given without "/api/". The
// path must be equal, as "*" has no meaning here, and the query is not compared.
QList<LoopbackHttpsServer::Request> FakeQuorvaneService::apiRequests(QByteArray const& method, QString const& path) const
{
    QList<Request> matching;
    for (Request const& request : m_server.log()) {
        if (request.method == method && request.url.path() == QStringLiteral("/api/") + path)
            matching.append(request);
    }
    return matching;
}

// Sends the packets one by one and returns all that the server answers until it closes the
// connection. Between packets it waits for nextPacketWhen, or for 50 ms if there is none. That
// function is called on the browser's thread, so it must not touch the test's data without
// protection. An empty result means that no connection or no answer came.
QByteArray FakeQuorvaneService::sendRaw(quint16 port, QList<QByteArray> const& packets,
    std::function<bool()> const& nextPacketWhen)
{
    // The browser runs on a thread of its own: the server it calls answers from this thread's
    // event loop, which runs meanwhile.
    // The limits only bound a browser that gets no answer: a loaded machine running the sanitizer
    // build may take seconds to answer.
    int const limitMs = 30000;
    QByteArray answer;
    std::atomic<bool> finished{false};
    std::thread browser([&] {
        // Made inside the thread, because a socket has to be used in the thread it belongs to.
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (socket.waitForConnected(limitMs)) {
            for (int i = 0; i < packets.size(); ++i) {
                socket.write(packets.at(i));
                socket.waitForBytesWritten(limitMs);
                if (i + 1 >= packets.size())
                    break;
                if (!nextPacketWhen) {
                    QThread::msleep(50);
                    continue;
                }
                QElapsedTimer gate;
                gate.start();
                // When the limit passes, the next packet is sent all the same, so a condition that
                // never comes true slows the test down but does not hang it.
                while (!nextPacketWhen() && gate.elapsed() < limitMs)
                    QThread::msleep(2);
            }
            QElapsedTimer waited;
            waited.start();
            while (socket.state() == QAbstractSocket::ConnectedState && waited.elapsed() < limitMs) {
                // Waits in short steps, so that the closed connection and the limit are both
                // noticed soon.
                if (socket.waitForReadyRead(100))
                    answer += socket.readAll();
            }
            // Takes what arrived together with the closing of the connection, after the loop had
            // last read.
            answer += socket.readAll();
        }
        finished = true;
    });
    // This runs the event loop that lets the server answer, so it must come before join, which
    // would block the loop and leave the browser waiting.
    if (!QTest::qWaitFor([&finished] { return finished.load(); }, 2 * limitMs))
        qWarning("The browser of the test did not finish");
    // The thread uses the local variables by reference, so it must have ended before they go; only
    // after this may answer be read.
    browser.join();
    return answer;
}

// Calls a URL with a plain HTTP request without a body. With splitAt inside the request it goes
// out in two packets, for example "GET /" and the rest with 5, so a server that has to put a
// request together from pieces can be tested. Otherwise it goes out whole and nextPacketWhen is
// not used.
QByteArray FakeQuorvaneService::callLoopback(QUrl const& url, int splitAt, QByteArray const& method,
    std::function<bool()> const& nextPacketWhen)
{
    QByteArray const line
        = method + ' ' + url.path(QUrl::FullyEncoded).toLatin1() + (url.hasQuery() ? "?" + url.query(QUrl::FullyEncoded).toLatin1() : QByteArray())
        + " HTTP/1.1\r\nHost: " + url.host().toLatin1() + "\r\n\r\n";
    if (splitAt > 0 && splitAt < line.size())
        return sendRaw(quint16(url.port()), {line.left(splitAt), line.mid(splitAt)}, nextPacketWhen);
    return sendRaw(quint16(url.port()), {line});
}

} // namespace pellwick::test
