// HTTP for tmstool send as a module: libcurl, with OpenSSL for TLS, loads for that command only.
// libcurl posts once and never again by itself, follows no redirect, and tells a name that does not
// resolve, a refused connection, a certificate that fails and a timeout apart.
#include "tmstool/http.h"

#include <curl/curl.h>

#include <QFile>
#include <QtGlobal>
#include <cstdio>
#include <memory>

namespace {

using tmstool::HttpAnswer;
using tmstool::HttpPost;

struct Upload {
    std::FILE* file = nullptr;
    ~Upload() {
        if (file) std::fclose(file);
    }
};

// Reading goes on from wherever PostFile left the file position, so the seek to `bodyOffset` must
// come before the transfer. At the end of the file fread gives 0, which libcurl takes as the end
// of the body.
std::size_t readBody(char* to, std::size_t size, std::size_t count, void* user) {
    return std::fread(to, size, count, static_cast<Upload*>(user)->file);
}

// `answer` is a reference, so the body grows in the caller's own HttpAnswer. `tooLarge` is kept
// apart because libcurl itself would report a refused chunk only as a write error.
struct Download {
    HttpAnswer& answer;
    qint64 max;
    bool tooLarge = false;
};

std::size_t takeAnswer(char* from, std::size_t size, std::size_t count, void* user) {
    auto* d = static_cast<Download*>(user);
    const std::size_t n = size * count;
    // The test comes before the append, so the body never grows past `max`: with a limit of
    // 1048576 and 1048000 bytes held, a chunk of 1000 is dropped whole and the body stays at
    // 1048000.
    if (d->answer.body.size() + qint64(n) > d->max) {
        d->tooLarge = true;
        return 0;  // ends the transfer
    }
    d->answer.body.append(from, qsizetype(n));
    return n;
}

HttpAnswer::Failure failureOf(CURLcode code) {
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return HttpAnswer::Failure::Resolve;
        case CURLE_COULDNT_CONNECT:
            return HttpAnswer::Failure::Connect;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_ISSUER_ERROR:
            return HttpAnswer::Failure::Tls;
        case CURLE_OPERATION_TIMEDOUT:
            return HttpAnswer::Failure::Timeout;
        default:
            return HttpAnswer::Failure::Other;
    }
}

}  // namespace

// Expects a fresh `answer`, since the body is appended to and `failure` is set only when something
// goes wrong. An HTTP error such as 500 leaves `failure` at None, because the exchange itself
// worked; the caller has to look at `status` too.
extern "C" Q_DECL_EXPORT void PostFile(const HttpPost& post, HttpAnswer& answer) {
    // A function's static is initialised once even when threads race for it, and a failed start is
    // remembered for later calls.
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(initialised ? curl_easy_init() : nullptr,
                                                                   curl_easy_cleanup);
    if (!curl) {
        answer.failure = HttpAnswer::Failure::Other;
        answer.error = QStringLiteral("libcurl did not start");
        return;
    }
    Upload upload;
    upload.file = std::fopen(QFile::encodeName(post.bodyFile).constData(), "rb");
    if (!upload.file || fseeko(upload.file, off_t(post.bodyOffset), SEEK_SET) != 0) {
        answer.failure = HttpAnswer::Failure::Other;
        answer.error = QStringLiteral("%1: cannot read the request").arg(post.bodyFile);
        return;
    }
    // The length is measured by seeking to the end: a file of 1000 bytes with an offset of 200
    // gives 800. The position must then go back to the offset, where readBody begins.
    fseeko(upload.file, 0, SEEK_END);
    const off_t size = ftello(upload.file) - off_t(post.bodyOffset);
    fseeko(upload.file, off_t(post.bodyOffset), SEEK_SET);

    curl_slist* headers = nullptr;
    for (const QByteArray& h : post.headers) headers = curl_slist_append(headers, h.constData());
    headers = curl_slist_append(headers, "Expect:");  // the body goes at once, without 100-continue
    const std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList(headers,
                                                                                 curl_slist_free_all);

    Download download{answer, post.maxAnswer};
    // Zeroed so that its first byte tells, after the transfer, whether libcurl wrote a text of its
    // own. Like the upload, the download and the header list, it must live until the transfer
    // ends, since libcurl keeps pointers to them.
    char error[CURL_ERROR_SIZE] = {};
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(c, CURLOPT_URL, post.url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals for its timeouts.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, readBody);
    curl_easy_setopt(c, CURLOPT_READDATA, &upload);
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(size));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headerList.get());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, takeAnswer);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &download);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, long(post.timeoutSeconds));
    // An empty proxy turns off the one http_proxy and the like would name.
    const QByteArray proxy = post.proxy.isEmpty() ? QByteArray() : "http://" + post.proxy;
    // constData() of an empty QByteArray points to an empty string and is not null. The difference
    // matters: null would let libcurl look at the environment again.
    curl_easy_setopt(c, CURLOPT_PROXY, proxy.constData());
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray ca = QFile::encodeName(post.caFile);
    if (!post.caFile.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_CAINFO, ca.constData());
        curl_easy_setopt(c, CURLOPT_CAPATH, nullptr);  // that authority alone
    }
    if (!post.user.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC));
        curl_easy_setopt(c, CURLOPT_USERNAME, post.user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, post.password.constData());
    }

    const CURLcode done = curl_easy_perform(c);
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &answer.status);
    // Tested first, since failureOf would turn libcurl's write error into Other.
    if (download.tooLarge) {
        answer.failure = HttpAnswer::Failure::TooLarge;
    } else if (done != CURLE_OK) {
        answer.failure = failureOf(done);
        answer.error = QString::fromUtf8(error[0] ? error : curl_easy_strerror(done));
    }
}
