// SHA-1 through libgcrypt, which runs on the processor's SHA instructions: the hash is the largest
// share of a media export. A module, so that only `export` loads libgcrypt.
#include <gcrypt.h>
#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>

using Write = std::function<void(const char* bytes, std::size_t size)>;

// The SHA-1 of what `feed` hands the writer it is given; false with the reason in `error` when
// libgcrypt has no SHA-1. What `feed` throws passes through.
extern "C" Q_DECL_EXPORT bool Sha1Of(const std::function<void(const Write&)>& feed, QByteArray& digest,
                                     QString& error) {
    static const bool ready = [] {
        gcry_check_version(nullptr);
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        return true;
    }();
    (void)ready;
    gcry_md_hd_t opened = nullptr;
    if (const gcry_error_t e = gcry_md_open(&opened, GCRY_MD_SHA1, 0)) {
        error = QStringLiteral("SHA-1 is not available: %1").arg(QString::fromUtf8(gcry_strerror(e)));
        return false;
    }
    const std::unique_ptr<gcry_md_handle, void (*)(gcry_md_hd_t)> hash(opened, gcry_md_close);
    feed([&](const char* bytes, std::size_t size) { gcry_md_write(hash.get(), bytes, size); });
    digest = QByteArray(reinterpret_cast<const char*>(gcry_md_read(hash.get(), GCRY_MD_SHA1)),
                        int(gcry_md_get_algo_dlen(GCRY_MD_SHA1)));
    return true;
}
