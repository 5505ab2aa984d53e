/* What every vyrdax header stands on. Hosts include <vyrdax/vyrdax.h>. */
#ifndef VYRDAX_BASE_H
#define VYRDAX_BASE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define VYRDAX_BEGIN_DECLS extern "C" {
#define VYRDAX_END_DECLS }
#else
#include <stdbool.h>
#define VYRDAX_BEGIN_DECLS
#define VYRDAX_END_DECLS
#endif

#define VYRDAX_API __attribute__((visibility("default")))
#define VYRDAX_DEPRECATED(why) __attribute__((deprecated(why)))

/* One UTF-16 code unit of wide text. Narrow text is UTF-8. */
#ifdef __cplusplus
typedef char16_t DaxChar16;
#else
typedef uint16_t DaxChar16;
#endif

/* The records are a binary interface: a compiler that lays one out differently refuses the header. */
#ifdef __cplusplus
#define VYRDAX_ASSERT(name, condition) static_assert(condition, #name)
#else
#define VYRDAX_ASSERT(name, condition) typedef char vyrdax_assert_##name[(condition) ? 1 : -1]
#endif
#define VYRDAX_ASSERT_SIZE(type, size) VYRDAX_ASSERT(size_of_##type, sizeof(type) == (size))
#define VYRDAX_ASSERT_OFFSET(type, field, offset) \
    VYRDAX_ASSERT(offset_of_##type##_##field, offsetof(type, field) == (offset))

#endif
