/* What MainFun knows, for a host that loads the module: every "mth" name with
 * its arguments, every "get"/"set" name with its directions. The module
 * answers from its own tables, so a host checks a command against the module
 * it loaded, not against what the host was built with.
 *
 * A host asks for the layout it was built with:
 *   const struct KelwebatmCatalog* c = MainFunCatalog(KELWEBATM_CATALOG_VERSION);
 * and gets nullptr when the module does not offer that layout. The catalog and
 * its texts belong to the module and last as long as it stays loaded.
 * Plain C: this header is the whole contract, nothing to link. */
#ifndef KELWEBATM_MAIN_FUN_CATALOG_H
#define KELWEBATM_MAIN_FUN_CATALOG_H

#include <stdint.h>

#define KELWEBATM_CATALOG_VERSION 1u

/* A value's directions. */
#define KELWEBATM_READ 1u  /* "get" */
#define KELWEBATM_WRITE 2u /* "set" */

enum KelwebatmAnswer {
  KELWEBATM_ANSWER_STATUS = 0, /* the status in decimal: 0 success */
  KELWEBATM_ANSWER_TEXT = 1    /* a text (GetComVersion's version) */
};

enum KelwebatmValueType {
  KELWEBATM_VALUE_TEXT = 0,
  KELWEBATM_VALUE_NUMBER = 1 /* read and written as a decimal int32 */
};

struct KelwebatmMethodInfo {
  const char* name;      /* the "mth" name */
  const char* arguments; /* the arguments' names, blank-separated, in order */
  uint32_t argumentCount;
  uint32_t answer; /* enum KelwebatmAnswer */
};

struct KelwebatmValueInfo {
  const char* name; /* the "get"/"set" name */
  uint32_t access;  /* KELWEBATM_READ and/or KELWEBATM_WRITE */
  uint32_t type;    /* enum KelwebatmValueType */
};

struct KelwebatmCatalog {
  uint32_t version; /* KELWEBATM_CATALOG_VERSION of the layout below */
  uint32_t methodCount;
  const struct KelwebatmMethodInfo* methods;
  uint32_t valueCount;
  const struct KelwebatmValueInfo* values;
};

typedef const struct KelwebatmCatalog* (*MainFunCatalogFn)(uint32_t version);

#ifdef __cplusplus
extern "C" {
#endif
__attribute__((visibility("default"))) const struct KelwebatmCatalog* MainFunCatalog(uint32_t version);
#ifdef __cplusplus
}
#endif

#endif
