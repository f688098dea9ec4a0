// The shared core of the module operation functions and the helpers every
// module uses. A module type names only what it does differently in a
// ModuleType; moduleCmd does the rest: it creates and destroys the record,
// writes the flow line, accepts op numbers out of range and refuses the other
// ops while there is no record.
#ifndef SONARITH_INTERNAL_MODULE_CORE_H
#define SONARITH_INTERNAL_MODULE_CORE_H

#ifndef SONARITH_INTERNAL_ACCESS
#error "sonarith/internal/ belongs to the library, its tests and tools; include the public headers"
#endif

#include <cstddef>
#include <initializer_list>
#include <string>
#include <type_traits>

#include "sonarith/internal/api_fmt.h"
#include "sonarith/modules/module.h"

namespace sonarith {

constexpr const char* kModuleSrc = "sonarith_module_v2";

struct ModuleType;

// One operation of a module type, run once the record exists; arg is the op's
// argument as am_call passed it.
using ModuleStep = int (*)(const ModuleType& type, tModuleInst* inst, void* arg);

struct ModuleType {
    size_t recordSize;
    const void* data = nullptr;  // the type's own description, for the table-driven cores
    // After op 0 allocated the zeroed record; null leaves it zeroed.
    void (*created)(const ModuleType& type, void* record) = nullptr;
    // Before op 1 frees the record: frees what the record owns; null owns nothing.
    void (*release)(const ModuleType& type, void* record) = nullptr;
    bool flowLineNeedsRecord = false;  // op 6 refused (-1) without a record
    // Ops 2 to 5 and 7 to 9. A missing step gives 0, except op 5, which then
    // copies the record byte for byte (-1 without a source), and op 9, which
    // then reads back the text of argument type 0.
    ModuleStep paramInit = nullptr;
    ModuleStep setDefault = nullptr;
    ModuleStep setParam = nullptr;
    ModuleStep copy = nullptr;
    ModuleStep paramStr = nullptr;
    ModuleStep sync = nullptr;
    ModuleStep syncup = nullptr;
};

// The operation function of every module type. It is the C boundary of the
// modules too: an exception of a step (a text that cannot grow) gives -1.
int moduleCmd(const ModuleType& type, tModuleInst* inst, int op, void* arg);

// Defines a module type's exported operation function `name`, run by `cmd`
// (moduleCmd, or a core built on it) with the type's description.
#define AM_EXPORT_CMD(name, cmd, description)                   \
    extern "C" int name(tModuleInst* inst, int op, void* arg) { \
        return cmd(description, inst, op, arg);                 \
    }

// A table-driven core (the array and value cores): core's steps run with the
// module's description as the type's data.
template <typename Description>
int describedCmd(const ModuleType& core, const Description& m, tModuleInst* inst, int op, void* arg) {
    ModuleType type = core;
    type.recordSize = m.recordSize;
    type.data = &m;
    return moduleCmd(type, inst, op, arg);
}
template <typename Description>
const Description& described(const ModuleType& type) {
    return *static_cast<const Description*>(type.data);
}

// step<fn> runs fn(inst) or fn(inst, arg) with arg cast to fn's argument type,
// so a type's table can name the module's own typed functions.
template <typename F>
struct StepArg;
template <typename A>
struct StepArg<int (*)(tModuleInst*, A*)> {
    using type = A;
};
template <auto Fn>
int step(const ModuleType&, tModuleInst* inst, void* arg) {
    if constexpr (std::is_invocable_r_v<int, decltype(Fn), tModuleInst*>)
        return Fn(inst);
    else
        return Fn(inst, static_cast<typename StepArg<decltype(Fn)>::type*>(arg));
}

// recordStep<fn> runs a function of the record: fn(record), fn(record, arg) or
// fn(inst, record, arg), the record and arg cast to fn's types; a function
// returning nothing gives 0.
template <typename F>
struct RecordStep;
template <typename R, typename P>
struct RecordStep<R (*)(P*)> {
    template <auto Fn>
    static int run(tModuleInst* inst, void*) {
        if constexpr (std::is_void_v<R>) {
            Fn(static_cast<P*>(inst->param));
            return 0;
        } else {
            return Fn(static_cast<P*>(inst->param));
        }
    }
};
template <typename P, typename A>
struct RecordStep<int (*)(P*, A*)> {
    template <auto Fn>
    static int run(tModuleInst* inst, void* arg) {
        return Fn(static_cast<P*>(inst->param), static_cast<A*>(arg));
    }
};
template <typename P, typename A>
struct RecordStep<int (*)(tModuleInst*, P*, A*)> {
    template <auto Fn>
    static int run(tModuleInst* inst, void* arg) {
        return Fn(inst, static_cast<P*>(inst->param), static_cast<A*>(arg));
    }
};
template <auto Fn>
int recordStep(const ModuleType&, tModuleInst* inst, void* arg) {
    return RecordStep<decltype(Fn)>::template run<Fn>(inst, arg);
}

// Test seam: replaces the operation function of a type's table row and returns
// the previous one, so tests can stand in a module that is not built yet.
tModuleOpFn replaceModuleOps(int type, tModuleOpFn ops);

// ---- records described field by field ----

// Single-record modules describe how their record maps onto the values of one
// format-table row; op 4 and op 8 then run on the shared core below.
enum FieldKind { kFieldInt, kFieldFloat };
struct RecordField {
    FieldKind kind;
    size_t offset;
};

// Op 4 core: scan text with the row of (classtype, argtype) and, only when every
// value converted, store them into the record in field order. -1 when the row
// is missing (logged) or a value does not convert; the record is then unchanged.
// rowMissing (optional) tells the two failures apart.
int applyFields(void* record, int classtype, int argtype, const char* text, const RecordField* fields,
                int count, bool* rowMissing = nullptr);
// Op 8 core: formats the record with the row's print format and sends it.
int sendFields(tModuleInst* inst, tAefReq* req, int classtype, int argtype, const RecordField* fields,
               int count);
// The same for a whole field array.
template <size_t N>
int applyFields(void* record, int classtype, int argtype, const char* text, const RecordField (&fields)[N]) {
    return applyFields(record, classtype, argtype, text, fields, static_cast<int>(N));
}
template <size_t N>
int sendFields(tModuleInst* inst, tAefReq* req, int classtype, int argtype, const RecordField (&fields)[N]) {
    return sendFields(inst, req, classtype, argtype, fields, static_cast<int>(N));
}

// A flat record whose device text (argument type 0 of classtype) carries its
// fields in order, with the record op 3 writes. The three steps below run a
// type whose data is a FieldRecord.
struct FieldRecord {
    int classtype;
    const RecordField* fields;
    int count;
    const void* defaults;  // recordSize bytes
};
int fieldRecordDefaults(const ModuleType& type, tModuleInst* inst, void* arg);  // op 3
int fieldRecordSetParam(const ModuleType& type, tModuleInst* inst, void* arg);  // op 4
int fieldRecordSync(const ModuleType& type, tModuleInst* inst, void* arg);      // op 8

// ---- format-table rows ----

// Logs a missing row of (classtype, argtype); -1.
int noApiRow(int classtype, int argtype);
// The row of (classtype, argtype) with a scan format, or null (logged).
const tApiFmt* findApiRow(int classtype, int argtype);
// Scans text with the row's scan format; false unless every value converted.
bool scanApiRow(const tApiFmt* row, const char* text, ApiValue* values);
// One type-5 text formatted with the row of (classtype, argtype); -1 when the
// row is missing or the values do not print.
int sendApiValues(tAefReq* req, int classtype, int argtype, const ApiValue* values, int count);
inline int sendApiValues(tAefReq* req, int classtype, int argtype, std::initializer_list<ApiValue> values) {
    return sendApiValues(req, classtype, argtype, values.begin(), static_cast<int>(values.size()));
}
ApiValue intValue(int v);
ApiValue floatValue(float v);

// ---- device queries ----

// One read-back query (type 6) of argtype, naming one item with index (or
// none when null), its reply applied with the node's own op 4.
int queryAndApply(tModuleInst* inst, tAefReq* req, int argtype, const char* index);
// The same for an instance that must hold a record, naming the part to read.
int queryNamedPart(tModuleInst* inst, tAefReq* req, int argtype, const std::string& part);

// ---- parameter lines ----

// Logs that a parameter line of function has the wrong word count; -1.
int wrongCount(const char* function);
// Appends one parameter line that must fit AM_LINE_BUFFER; -1 otherwise.
int appendParamLine(tTextSink* sink, const std::string& line);
// Appends one parameter line of any length; a failure sets *result to -1,
// which is returned.
int appendParamLineKeep(tTextSink* sink, const std::string& line, int* result);
// True (logged) when the engine runs, which a resize cannot take.
bool refuseWhileRunning(tModuleInst* inst, const char* function);

}  // namespace sonarith

#endif
