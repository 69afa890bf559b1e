#pragma once
// The intermediate representation: the tree the compiler builds for one Vexl
// statement and the SQL writer turns into one PostgreSQL statement.
//
// A plain owned tree. A record owns its members, a list its elements, a Box its
// one value; nothing is shared between two parents and nothing points back up.
// Copying any value copies its whole subtree, so a copy can be changed or dropped
// independently of its source. Values are never serialised, hashed or compared.
//
// Every kind list below is in its fixed order: the variant index is the kind's
// number, which the writer's dispatch and the debug text follow.
//
// Texts are UTF-8. A qualified type name is `module::Name`; a table name carries no
// schema; CTE and column names are stored unquoted. Query parameter positions count
// from 0.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/ir/kinds.hpp"
#include "core/ir/source.hpp"
#include "core/parse/ops.hpp"
#include "core/schema/search_backend.hpp"
#include "common/shape_types.hpp"

namespace zorva::ir {

using parse::BinOpKind;
using parse::UnaryOpKind;
using schema::SearchBackend;
using sql::JsonMember;
using sql::ParamTupleType;

struct IrExpr;
struct IrBinOp;
struct IrUnaryOp;
struct IrTypeCast;
struct IrIfElse;
struct IrAssertedPointer;
struct IrSelect;
struct IrPathSelect;
struct IrFunctionSelect;
struct IrArraySource;
struct IrGroup;
struct IrStmt;
struct IrShapePointer;
struct IrRowSource;
struct IrCteDef;

// (name, value) in written order: assignments, keys, free-object fields.
using NamedIrExpr = std::pair<std::string, IrExpr>;

// ---------------------------------------------------------------------------
// Expressions

// A constant. Kinds: Str, Int, Float, Bool.
struct IrLiteral {
    using Value = std::variant<std::string, std::int64_t, double, bool>;
    Value value;
};

enum class SetOpKind : std::uint8_t { Intersect, Except };

// How the result rows of a set operation are used.
struct SetOpMode : VariantAccess<SetOpMode> {
    struct Array {};   // the rows as an array
    struct Exists {};  // whether there is a row
    struct Aggregate {
        std::string fn_name;  // applied to the rows
    };
    using Node = std::variant<Array, Exists, Aggregate>;
    Node node;

    ZORVA_IR_KINDS(SetOpMode)
};

// A call of a standard-library or schema function.
struct IrFunctionCall {
    std::optional<std::string> return_pg_type;
    std::optional<std::string> schema;  // the module of a schema function
    std::string name;
    std::vector<IrExpr> args;
    // When present the whole call is this SQL, "$1", "$2", ... standing for the
    // rendered arguments; `name` and `schema` are then not written.
    std::optional<std::string> sql_template;
    // The call may have no value for values it is given: a result the library
    // declares optional (an element past an array's end), an aggregate that has
    // none over nothing (min, max, a mean).
    bool may_give_none = false;
    // The template runs a query of its own: a sub-select over the values it is given,
    // or over a series it makes.
    bool template_selects = false;
    // The call gives another value each time it runs (a sequence's next value, a
    // random number): an expression that holds it is computed once where its value
    // is read twice.
    bool volatile_call = false;
    // The call gives a row per value of the set it returns, run where it stands
    // (a set-returning function: unnest, jsonb_array_elements, re_match_all's
    // helper), as the library or the schema declares the function.
    bool gives_rows = false;
    // The least or greatest value of a column that leads an index of its table,
    // over that table's rows: read alone, the server finds it by one probe of the
    // index, which a pass over all the rows computing it among others loses.
    bool index_probe = false;
};

// One value-producing expression; 39 kinds.
struct IrExpr : VariantAccess<IrExpr> {
    struct ColumnRef {
        std::string alias;  // empty for an unqualified column; "NEW"/"OLD" in triggers
        std::string column;
        std::string pg_type;
    };
    struct Param {
        std::uint64_t index = 0;
    };
    struct Subquery {
        Box<IrSelect> select;
    };
    struct Array {
        std::vector<IrExpr> elements;
    };
    struct Null {};
    struct AggOverSet {
        std::string fn_name;
        std::optional<std::string> schema;
        std::vector<IrExpr> elems;
    };
    struct AggOverQuery {
        std::string fn_name;
        Box<IrSelect> inner;
    };
    struct AggOverCte {
        std::string fn_name;
        std::string cte;
        std::optional<std::string> column;
    };
    struct ExistsOverCte {
        std::string cte;
        std::optional<std::string> column;
    };
    struct SetOp {
        SetOpKind op = SetOpKind::Intersect;
        Box<IrExpr> left;
        Box<IrExpr> right;
        SetOpMode mode;
    };
    struct CteRef {
        std::string name;
        bool scalar = false;  // column `v` when set, else "id"
        std::optional<std::string> pg_type;
    };
    struct CteFieldRef {
        std::string name;
        std::string field;
        std::optional<std::string> pg_type;
    };
    struct ForVar {
        std::string name;
        std::optional<std::string> pg_type;
    };
    struct ArrayFromSelect {
        Box<IrArraySource> source;
    };
    struct ScalarSubquery {
        Box<IrSelect> select;
    };
    struct EnumLiteral {
        std::string pg_type;
        std::string variant;
    };
    struct NamedTuple {
        std::vector<NamedIrExpr> fields;
        bool is_free_object = false;
    };
    struct ObjectPathUnion {
        std::vector<IrPathSelect> branches;
        std::optional<Box<IrExpr>> limit;
        bool multi = false;
        bool distinct = false;  // each object once, whichever branches reach it
    };
    struct ObjectPathSubquery {
        Box<IrPathSelect> path;
    };
    struct ObjectSubquery {
        Box<IrSelect> select;
    };
    struct Tuple {
        std::vector<IrExpr> elements;
    };
    struct CompositeField {
        Box<IrExpr> expr;
        std::string field;
        std::optional<std::string> pg_type;
    };
    struct Row {
        std::vector<IrExpr> elements;
        std::optional<std::vector<std::string>> names;
        bool is_free_object = false;
    };
    struct GlobalParam {
        std::uint64_t index = 0;
        std::string pg_type;
    };
    struct GlobalRef {
        std::string cte_name;
    };
    struct Subscript {
        Box<IrExpr> expr;
        Box<IrExpr> index;
        bool is_array = false;
    };
    struct JsonbField {
        Box<IrExpr> expr;
        std::string field;
    };
    struct JsonbIndex {
        Box<IrExpr> expr;
        std::uint64_t index = 0;
    };
    struct Slice {
        Box<IrExpr> expr;
        std::optional<Box<IrExpr>> lower;
        std::optional<Box<IrExpr>> upper;
        bool is_array = false;
    };
    struct FnSubquery {
        Box<IrFunctionSelect> select;
    };
    struct PathSubquery {
        Box<IrPathSelect> path;
    };
    struct FnParam {
        std::string name;
        std::string pg_type;
        // Its place among the SQL function's arguments, from 1: the body reads it
        // by place, which no column of the same name can shadow.
        std::uint32_t position = 0;
    };
    struct RawSql {
        std::string sql;
    };

    using Node = std::variant<ColumnRef, Param, IrLiteral, Box<IrBinOp>, Box<IrUnaryOp>, IrFunctionCall,
                              Box<IrTypeCast>, Box<IrIfElse>, Subquery, Array, Null, AggOverSet,
                              AggOverQuery, AggOverCte, ExistsOverCte, SetOp, CteRef, CteFieldRef, ForVar,
                              ArrayFromSelect, ScalarSubquery, EnumLiteral, NamedTuple, ObjectPathUnion,
                              ObjectPathSubquery, ObjectSubquery, Tuple, CompositeField, Row, GlobalParam, GlobalRef,
                              Subscript, JsonbField, JsonbIndex, Slice, FnSubquery, PathSubquery, FnParam, RawSql>;
    Node node;

    // The default is Null. Chains of left operands and postfix forms can be as
    // long as the query text makes them; copying and destroying follow them in a
    // loop, not by recursion.
    ZORVA_IR_KINDS(IrExpr)

    // The fields of a free object literal: a `Row` with names and the free-object
    // flag, its names paired with its elements by position up to the shorter list.
    // None for anything else (a `NamedTuple` included). Borrowed from this value.
    using FieldRef = std::pair<std::string_view, const IrExpr*>;
    std::optional<std::vector<FieldRef>> free_object_fields() const;
};

struct IrBinOp {
    IrExpr left;
    BinOpKind op = BinOpKind::Add;
    IrExpr right;
};

struct IrUnaryOp {
    UnaryOpKind op = UnaryOpKind::Not;
    IrExpr operand;
};

struct IrIfElse {
    IrExpr condition;
    IrExpr if_;
    IrExpr else_;
};

// The member layout of a tuple value.
struct TupleCastShape {
    std::optional<std::string> type_name;  // `module::Name` of a named tuple
    std::vector<JsonMember> members;
};

struct IrTypeCast {
    IrExpr expr;
    std::string pg_type;
    std::optional<TupleCastShape> tuple_shape;  // read by the result-shape builders only
    // `pg_type` is an enum's (a custom scalar's is quoted too): the value comes back as the
    // enum, as a property of that type does. Read by the result-shape builders only.
    bool is_enum = false;
};

// ---------------------------------------------------------------------------
// Row sources, ordering, locking

enum class IrSortDir : std::uint8_t { Asc, Desc };
// `Unstated`: the key is never empty, so the order says nothing of empty values and
// an index on the key can serve it.
enum class IrNulls : std::uint8_t { First, Last, Unstated };

struct IrSort {
    IrExpr expr;
    IrSortDir direction = IrSortDir::Asc;
    IrNulls nulls = IrNulls::Last;
    // The key is the value of the select's computed shape pointer of this name, the
    // same expression over the same row: a writer may compute it once for both.
    std::optional<std::string> shape_value;
};

enum class IrLockStrength : std::uint8_t { Update, NoKeyUpdate, Share, KeyShare };
enum class IrLockWait : std::uint8_t { Block, NoWait, SkipLocked };

struct IrLockClause {
    IrLockStrength strength = IrLockStrength::Update;
    IrLockWait wait = IrLockWait::Block;
};

// A read of rows with a result shape.
struct IrSelect {
    std::vector<IrRowSource> rows;
    std::optional<IrExpr> filter;
    std::vector<IrSort> order_by;
    std::optional<IrExpr> offset;
    std::optional<IrExpr> limit;
    bool distinct = false;
    // The data-modifying statement whose returned rows the select reads.
    std::optional<Box<IrStmt>> dml_source;
    bool polymorphic = false;
    std::vector<IrPolyImplementor> poly_implementors;
    std::vector<std::string> poly_columns;
    std::optional<IrLockClause> lock;
    // The filter names one row that the database keeps present: the target of a
    // required link whose foreign key is checked at once. Read against a table's
    // rows, the select never comes back empty.
    bool keyed_row_present = false;

    // One bound row source of `source` and `shape` with `filter`; every other
    // member empty, absent or false.
    static IrSelect schema_bound(IrSource source, std::vector<IrShapePointer> shape, std::optional<IrExpr> filter);
};

// ---------------------------------------------------------------------------
// Shape pointers

// How the rows of a link are found.
struct IrMultiLinkJoin : VariantAccess<IrMultiLinkJoin> {
    // The link's junction, owner in "source" and target in "target": a table, the
    // tables of a type and its subtypes, or either as a statement leaves it.
    struct Standard {
        IrSource::From junction;
    };
    // A junction table of a link-property type, with its own column names.
    struct Through {
        IrSource::From junction;
        std::string source_col;
        std::string target_col;
    };
    // A backlink over a single link.
    struct BacklinkFk {
        std::string fk_col;
    };
    // A backlink over a multi-link.
    struct BacklinkJunction {
        IrSource::From junction;
        std::string owner_col;
        std::string current_col;
    };
    using Node = std::variant<Standard, Through, BacklinkFk, BacklinkJunction>;
    Node node;

    ZORVA_IR_KINDS(IrMultiLinkJoin)
};

// How the object of a single link is found from the current row.
struct IrSingleLinkCorrelation : VariantAccess<IrSingleLinkCorrelation> {
    struct Fk {
        std::string fk_column;
        std::string target_pk;
    };
    struct Junction {
        IrMultiLinkJoin join;
        std::string target_pk;
    };
    using Node = std::variant<Fk, Junction>;
    Node node;

    ZORVA_IR_KINDS(IrSingleLinkCorrelation)
};

// A link property, delivered under the key "@{}".
struct IrLinkProp {
    std::string name;
};

struct IrScalarPointer {
    std::string alias;  // the output name
    std::string column;
    std::string pg_type;
    std::optional<TupleCastShape> tuple_shape;
    std::optional<std::uint64_t> marker_offset;
    bool implicit_id = false;
};

struct IrSingleLinkPointer {
    std::string alias;
    IrSingleLinkCorrelation correlation;
    IrSelect subquery;
    std::vector<IrLinkProp> link_properties;
    std::optional<std::uint64_t> marker_offset;
};

struct IrMultiLinkPointer {
    std::string alias;
    IrMultiLinkJoin join;
    IrSelect subquery;
    std::vector<IrLinkProp> link_properties;
    std::optional<std::uint64_t> marker_offset;
    bool single = false;  // one record instead of an array of records
};

struct IrComputedPointer {
    std::string alias;
    IrExpr expr;
    std::optional<std::uint64_t> marker_offset;
};

struct IrScalarSetPointer {
    std::string alias;
    IrSource source;
    std::vector<IrPolyImplementor> poly_implementors;
    std::vector<std::string> poly_columns;
    IrExpr bool_expr;
};

// One output column of an object; 6 kinds.
struct IrShapePointer : VariantAccess<IrShapePointer> {
    using Node = std::variant<IrScalarPointer, IrSingleLinkPointer, IrMultiLinkPointer, IrComputedPointer,
                              IrScalarSetPointer, Box<IrAssertedPointer>>;
    Node node;

    ZORVA_IR_KINDS(IrShapePointer)
};

struct IrAssertedPointer {
    std::string fn_name;  // "assert_single", "assert_exists" or "assert_distinct"
    IrShapePointer inner;
    std::optional<IrShapePointer> check;
    std::optional<IrExpr> message;
};

// ---------------------------------------------------------------------------
// Table-less rows and array sources

// The rows of a select that reads no table; 6 kinds.
struct IrFreeExpr : VariantAccess<IrFreeExpr> {
    struct Scalar {
        IrExpr value;
    };
    struct FreeObject {
        std::vector<NamedIrExpr> fields;
    };
    // A tuple gives one row per combination of the elements of `unnested`
    // (alias, array: its elements are the column "v" of the alias; or the rows
    // a set-returning call gives, each one value), and none unless `present`
    // holds.
    struct NamedTupleRow {
        std::vector<NamedIrExpr> fields;
        std::vector<NamedIrExpr> unnested = {};
        std::optional<IrExpr> present = std::nullopt;
    };
    struct Tuple {
        std::vector<IrExpr> elements;
        std::vector<NamedIrExpr> unnested = {};
        std::optional<IrExpr> present = std::nullopt;
    };
    struct AssertSet {
        std::string fn_name;
        Box<IrArraySource> inner;
        std::optional<IrExpr> message;
    };
    struct CtePassthrough {
        std::string cte;
    };
    using Node = std::variant<Scalar, FreeObject, NamedTupleRow, Tuple, AssertSet, CtePassthrough>;
    Node node;

    ZORVA_IR_KINDS(IrFreeExpr)
};

// One source of rows of a select.
struct IrRowSource : VariantAccess<IrRowSource> {
    struct Bound {
        IrSource source;
        std::vector<IrShapePointer> shape;
    };
    using Node = std::variant<Bound, IrFreeExpr>;
    Node node;

    ZORVA_IR_KINDS(IrRowSource)
};

// ---------------------------------------------------------------------------
// Paths, function selects, groups

// One step of a path; 6 kinds.
struct IrPathJoin : VariantAccess<IrPathJoin> {
    struct Single {
        std::string source_alias;
        std::string fk_col;
        IrSource target;
        // Every source row read from its table names a target row: the link is
        // required and its foreign key checked at once (see IrSelect::keyed_row_present).
        // No default member initializer: the variant's first kind must be default
        // constructible inside IrPathJoin; built with braces, it is false unless given.
        bool target_present;
        // The source's link column has an index: a walk back from the target finds
        // the sources naming it through that index.
        bool source_indexed;
    };
    struct Multi {
        std::string source_alias;
        std::string junction_alias;
        IrMultiLinkJoin join;  // Standard or Through
        IrSource target;
        // Every row of the link's own table names a row of the target's table by
        // its target column (its key checked at once): the target's row, when
        // nothing but its id is read, is that column.
        bool target_present = false;
        // The target's row is not joined: its id is read as the junction's target
        // column. Set by the SQL writer alone, where nothing else reads the row.
        bool target_skipped = false;
    };
    struct BacklinkSingle {
        std::string source_alias;
        std::string fk_col;
        IrSource target;
        // The owners' link column has an index, which gives them in its order.
        bool owner_indexed = false;
    };
    struct Function {
        std::string fn_module;
        std::string fn_name;
        std::vector<IrExpr> args;
        IrSource target;
    };
    struct Lateral {
        Box<IrPathSelect> inner;
        IrSource target;
    };
    struct BacklinkMulti {
        std::string source_alias;
        std::string junction_alias;
        IrSource::From junction;
        std::string owner_col;
        std::string current_col;
        IrSource target;
        // Every row of the junction table names a row of the owner's table by
        // `owner_col` (its key checked at once): the owner's row, when nothing but
        // its id is read, is that column.
        bool owner_present = false;
        // The owner's row is not joined: the steps after read its id as the
        // junction's `owner_col`. Set by the SQL writer alone, where nothing else
        // reads the row.
        bool owner_skipped = false;
    };
    using Node = std::variant<Single, Multi, BacklinkSingle, Function, Lateral, BacklinkMulti>;
    Node node;

    ZORVA_IR_KINDS(IrPathJoin)
};

// What a path select yields.
struct IrPathResult : VariantAccess<IrPathResult> {
    struct Scalar {
        IrExpr value;
        std::optional<TupleCastShape> tuple_shape;
    };
    struct Object {
        std::string alias;
        std::string type_name;
        std::vector<IrShapePointer> shape;
    };
    using Node = std::variant<Scalar, Object>;
    Node node;

    ZORVA_IR_KINDS(IrPathResult)
};

struct IrPathSelect {
    IrSource root;
    std::vector<IrPathJoin> joins;
    IrPathResult result;
    std::optional<IrExpr> filter;
    std::vector<IrSort> order_by;
    std::optional<IrExpr> offset;
    std::optional<IrExpr> limit;
    bool distinct = false;
    std::vector<IrPolyImplementor> poly_implementors;
    // The filter names the root's one row by a key the database keeps naming a row:
    // a walk started from the object of the enclosing row's required link, whose
    // foreign key is checked at once (see IrSelect::keyed_row_present).
    bool keyed_row_present = false;
};

// A select over a schema function that returns objects.
struct IrFunctionSelect {
    std::string fn_module;
    std::string fn_name;
    std::vector<IrExpr> fn_args;
    std::string alias;
    std::string type_name;
    bool polymorphic = false;
    std::vector<IrPolyImplementor> poly_implementors;
    std::vector<std::string> poly_columns;
    std::vector<IrShapePointer> shape;
    std::optional<IrExpr> filter;
    std::vector<IrSort> order_by;
    std::optional<IrExpr> offset;
    std::optional<IrExpr> limit;
    bool distinct = false;
};

struct IrGroupProjection {
    std::vector<IrShapePointer> pointers;
    std::vector<IrSort> order_by;
    std::optional<IrExpr> offset;
    std::optional<IrExpr> limit;
};

struct IrGroupOutput : VariantAccess<IrGroupOutput> {
    struct Groups {};
    struct Projection {
        Box<IrGroupProjection> projection;
    };
    struct Elements {};
    using Node = std::variant<Groups, Projection, Elements>;
    Node node;

    ZORVA_IR_KINDS(IrGroupOutput)
};

struct IrGroup {
    IrSource source;
    std::vector<IrShapePointer> shape;
    std::vector<NamedIrExpr> keys;
    // The single links keys read through, joined to the grouped rows (left
    // joins: an absent link gives a null key); the keys read their targets'
    // columns.
    std::vector<IrPathJoin::Single> key_links;
    std::optional<IrExpr> filter;
    std::vector<IrSort> order_by;  // inside each group
    std::optional<IrExpr> offset;  // per group
    std::optional<IrExpr> limit;   // per group
    IrGroupOutput output;
};

// Where an array-valued expression takes its rows; 8 kinds.
struct IrArraySource : VariantAccess<IrArraySource> {
    struct Select {
        IrSelect select;
    };
    struct ObjectFunction {
        Box<IrFunctionSelect> select;
    };
    struct ObjectSelect {
        Box<IrSelect> select;
    };
    struct PathSelect {
        Box<IrPathSelect> path;
    };
    struct Group {
        Box<IrGroup> group;
    };
    struct StmtColumn {
        Box<IrStmt> stmt;
        std::string column;
    };
    struct RawExpr {
        IrSource source;
        std::vector<IrPolyImplementor> poly_implementors;
        std::vector<std::string> poly_columns;
        IrExpr expr;
    };
    // One value per combination of the elements of `arrays`: `value` reads the
    // element of each array as the column "v" of the alias paired with it.
    struct Unnested {
        std::vector<NamedIrExpr> arrays;  // (alias, array)
        IrExpr value;
    };
    using Node = std::variant<Select, ObjectFunction, ObjectSelect, PathSelect, Group, StmtColumn, RawExpr, Unnested>;
    Node node;

    ZORVA_IR_KINDS(IrArraySource)
};

// ---------------------------------------------------------------------------
// Searches

struct IrVectorSearch {
    IrSource source;
    std::string vector_col;
    std::string distance_op;  // "<#>", "<->" or "<=>"
    IrExpr query_expr;
    std::vector<IrShapePointer> object_shape;
    std::optional<IrExpr> filter;
    std::optional<IrSortDir> order_by_distance;
    std::optional<IrExpr> offset;
    std::optional<IrExpr> limit;
    std::optional<std::string> inference_query_param_name;
    std::optional<std::string> inference_query_literal;
    std::optional<std::string> inference_model;
    std::optional<std::string> inference_type_name;
    // Present with a text query, holding the vector index's own optional name.
    std::optional<std::optional<std::string>> inference_index_name;
};

struct IrFtsSearch {
    IrSource source;
    SearchBackend backend = SearchBackend::Postgres;
    std::string search_col;
    std::string tsquery_fn;  // "phraseto_tsquery" or "websearch_to_tsquery"
    IrExpr query_expr;
    std::vector<IrShapePointer> object_shape;
    std::optional<IrExpr> filter;
    std::optional<IrSortDir> order_by_rank;
    std::optional<IrExpr> offset;
    std::optional<IrExpr> limit;
    std::optional<std::string> deferred_index_name;
    std::optional<std::string> deferred_query_param_name;
    std::optional<std::string> deferred_query_literal;
    std::optional<std::uint64_t> deferred_ids_param;
    std::optional<std::uint64_t> deferred_scores_param;
};

// ---------------------------------------------------------------------------
// Data-modifying statements and loops

struct IrConflict {
    std::optional<IrExpr> on;  // absent: any conflict
    std::optional<std::vector<NamedIrExpr>> do_update;  // absent: do nothing
    std::optional<IrExpr> do_update_where;
};

struct IrRewrite {
    std::string column;
    IrExpr expr;
};

struct SearchEnqueueInfo {
    std::string type_name;
    std::optional<std::string> index_name;
    std::string operation;  // "index" or "delete"
    SearchBackend backend = SearchBackend::OpenSearch;
};

struct VectorEnqueueInfo {
    std::string type_name;
    std::optional<std::string> index_name;
};

struct IrMultiLinkClear {
    std::string junction_table;  // "{}.{}" of the owner's table and the link
    std::string module;
    std::string source_col;
};

struct IrMultiLinkValues;

// Where the ids of link targets come from; 6 kinds.
struct IrMultiLinkValueSource : VariantAccess<IrMultiLinkValueSource> {
    struct CteRef {
        std::string cte;
    };
    struct Select {
        Box<IrSelect> select;
    };
    struct PathSelect {
        Box<IrPathSelect> path;
    };
    struct Function {
        Box<IrFunctionSelect> select;
    };
    struct Union {
        Box<IrMultiLinkValues> left;
        Box<IrMultiLinkValues> right;
    };
    struct Asserted {
        std::string fn_name;
        Box<IrMultiLinkValues> inner;
        std::optional<IrExpr> message;
    };
    using Node = std::variant<CteRef, Select, PathSelect, Function, Union, Asserted>;
    Node node;

    ZORVA_IR_KINDS(IrMultiLinkValueSource)
};

struct IrMultiLinkValues {
    IrMultiLinkValueSource source;
    std::vector<NamedIrExpr> link_props;
};

struct IrMultiLinkMutation {
    std::string junction_table;
    std::string module;
    std::string source_col;
    std::string target_col;
    IrMultiLinkValues values;
    bool single = false;  // a single link kept in a junction table
    // The statement's own select reads these links back: the step returns whole
    // rows, and the links it keeps as well as those it adds.
    bool read_back = false;
    // Of the rows an insert with `unless conflict … else` returns, those the write
    // links: the rows it inserted (its own links), or the existing rows the
    // conflict updated instead (the `else` branch's).
    enum class Rows : std::uint8_t { All, Inserted, Existing };
    Rows rows = Rows::All;
    // A single link's properties its value does not set: a new target starts
    // without the replaced link's values for them, a target kept keeps its own.
    std::vector<std::string> unset_props;
};

struct IrInsert {
    std::optional<IrExpr> guard;
    IrSource target;
    std::vector<NamedIrExpr> assignments;
    std::optional<IrConflict> unless_conflict;
    std::vector<IrRewrite> rewrites;
    std::vector<IrShapePointer> returning;
    std::vector<VectorEnqueueInfo> enqueue_vector;
    std::vector<SearchEnqueueInfo> enqueue_search;
    std::vector<IrMultiLinkMutation> multi_link_appends;
    std::optional<std::string> id_default_sql;
    std::vector<IrCteDef> nested_ctes;
};

struct IrUpdate {
    IrSource target;
    std::optional<IrExpr> filter;
    std::vector<NamedIrExpr> assignments;
    std::vector<IrRewrite> rewrites;
    std::vector<IrShapePointer> returning;
    std::vector<VectorEnqueueInfo> enqueue_vector;
    std::vector<SearchEnqueueInfo> enqueue_search;
    std::vector<IrPolyImplementor> poly_implementors;
    std::vector<std::string> poly_columns;
    std::vector<IrMultiLinkClear> multi_link_clears;
    std::vector<IrMultiLinkMutation> multi_link_replaces;
    std::vector<IrMultiLinkMutation> multi_link_appends;
    std::vector<IrMultiLinkMutation> multi_link_removals;
    std::vector<IrCteDef> nested_ctes;
};

struct IrDelete {
    IrSource target;
    std::optional<IrExpr> filter;
    std::vector<IrShapePointer> returning;
    std::vector<IrPolyImplementor> poly_implementors;
    std::vector<std::string> poly_columns;
    std::vector<SearchEnqueueInfo> enqueue_search;
};

// The iteration rows of a for loop.
struct IrForIterator : VariantAccess<IrForIterator> {
    struct Values {
        std::vector<IrExpr> exprs;
        std::string pg_type;
    };
    struct Query {
        Box<IrStmt> stmt;
        bool scalar = false;
    };
    struct SetReturning {
        IrExpr expr;
        std::string pg_type;
    };
    using Node = std::variant<Values, Query, SetReturning>;
    Node node;

    ZORVA_IR_KINDS(IrForIterator)
};

struct IrFor {
    std::string var_name;
    IrForIterator iterator;
    Box<IrStmt> body;
    std::vector<IrCteDef> body_ctes;
};

// ---------------------------------------------------------------------------
// Statements and the compiler's output

// One statement; 11 kinds, each holding its payload directly.
struct IrStmt : VariantAccess<IrStmt> {
    struct ScalarUnion {
        std::vector<IrStmt> operands;
    };
    using Node = std::variant<IrSelect, IrPathSelect, IrInsert, IrUpdate, IrDelete, IrFor, IrGroup, IrFunctionSelect,
                              IrVectorSearch, IrFtsSearch, ScalarUnion>;
    Node node;

    ZORVA_IR_KINDS(IrStmt)
};

// A named common table expression of the statement.
struct IrCteDef {
    std::string name;
    IrStmt stmt;
    RowKind row_kind;  // what its rows are (cte_type.hpp)
    // The name of the rows (loop_rows.hpp) of the loop whose rows this data-modifying CTE reads, once per row.
    std::optional<std::string> correlated_to;
};

struct IrComputedGlobalCte {
    std::string name;         // "__global__{}"
    std::string global_name;  // `module::name`
    IrStmt stmt;
    // The steps its own query hoisted (a sub-select it reads a field of): written inside
    // its step, since the statement's steps come after the globals it reads.
    std::vector<IrCteDef> ctes;
};

// A CTE that provides one schema global.
struct IrGlobalCte : VariantAccess<IrGlobalCte> {
    struct Param {
        std::string name;  // "__global__{}"
        std::string global_name;
        std::string pg_type;
        std::uint64_t param_index = 0;
    };
    using Node = std::variant<Param, Box<IrComputedGlobalCte>>;
    Node node;

    // The default is a Param with every member empty or zero.
    ZORVA_IR_KINDS(IrGlobalCte)
};

// (module, table name) of a type whose rows are spread over other tables.
using FanoutKey = std::pair<std::string, std::string>;
using FanoutMap = std::map<FanoutKey, IrPolyFanout>;
// The empty map, shared.
const std::shared_ptr<const FanoutMap>& no_fanouts();

// The compiler's result for one statement.
struct IrOutput {
    IrStmt stmt;
    std::vector<std::string> param_names;  // in position order, unique
    // Parallel to param_names: the layout of each tuple-typed parameter.
    std::vector<std::optional<ParamTupleType>> param_tuple_types;
    // Parallel to param_names (or shorter): the type each parameter's cast in the
    // query text gives it, which the writer reads it as where nothing else does.
    std::vector<std::optional<std::string>> param_types;
    std::vector<IrCteDef> ctes;
    std::vector<IrGlobalCte> global_ctes;
    std::vector<std::string> warnings;
    // One map per schema, shared by every output compiled against it; never null.
    std::shared_ptr<const FanoutMap> subtype_fanouts = no_fanouts();
    // Set when a statement compiled with globals from a JSON argument reads one.
    bool needs_globals = false;
    // Set when the statement calls a standard-library function that is volatile
    // or writes: its result is not that of a read to keep and serve again.
    bool calls_volatile = false;
};

}  // namespace zorva::ir
