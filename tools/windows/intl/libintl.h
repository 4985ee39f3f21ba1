/* The few gettext calls glib makes, answering every message untranslated:
   the Windows build ships no message catalogues. */
#ifndef HALVORA_LIBINTL_H
#define HALVORA_LIBINTL_H
#include <locale.h>
/* The Windows C library has no such category; gettext's header adds it too. */
#ifndef LC_MESSAGES
#define LC_MESSAGES 1729
#endif
/* Format checks see through a translation, as with gettext's own header. */
#define HALVORA_FORMAT_ARG(n) __attribute__((__format_arg__(n)))
#ifdef __cplusplus
extern "C" {
#endif
char* gettext(const char* msgid) HALVORA_FORMAT_ARG(1);
char* dgettext(const char* domain, const char* msgid) HALVORA_FORMAT_ARG(2);
char* dcgettext(const char* domain, const char* msgid, int category) HALVORA_FORMAT_ARG(2);
char* ngettext(const char* msgid, const char* msgid_plural, unsigned long n)
    HALVORA_FORMAT_ARG(1) HALVORA_FORMAT_ARG(2);
char* dngettext(const char* domain, const char* msgid, const char* msgid_plural, unsigned long n)
    HALVORA_FORMAT_ARG(2) HALVORA_FORMAT_ARG(3);
char* dcngettext(const char* domain, const char* msgid, const char* msgid_plural, unsigned long n, int category)
    HALVORA_FORMAT_ARG(2) HALVORA_FORMAT_ARG(3);
char* textdomain(const char* domain);
char* bindtextdomain(const char* domain, const char* dirname);
char* bind_textdomain_codeset(const char* domain, const char* codeset);
#ifdef __cplusplus
}
#endif
#endif
