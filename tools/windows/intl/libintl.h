/* The few gettext calls glib makes, answering every message untranslated:
   the Windows build ships no message catalogues. */
#ifndef HALVORA_LIBINTL_H
#define HALVORA_LIBINTL_H
#include <locale.h>
/* The Windows C library has no such category; gettext's header adds it too. */
#ifndef LC_MESSAGES
#define LC_MESSAGES 1729
#endif
#ifdef __cplusplus
extern "C" {
#endif
char* gettext(const char* msgid);
char* dgettext(const char* domain, const char* msgid);
char* dcgettext(const char* domain, const char* msgid, int category);
char* ngettext(const char* msgid, const char* msgid_plural, unsigned long n);
char* dngettext(const char* domain, const char* msgid, const char* msgid_plural, unsigned long n);
char* dcngettext(const char* domain, const char* msgid, const char* msgid_plural, unsigned long n, int category);
char* textdomain(const char* domain);
char* bindtextdomain(const char* domain, const char* dirname);
char* bind_textdomain_codeset(const char* domain, const char* codeset);
#ifdef __cplusplus
}
#endif
#endif
