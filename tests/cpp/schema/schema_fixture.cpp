/*
 * Builds one large schema value by hand and holds the exact compact JSON text that belongs to it,
 * so a writer or reader can be checked against a known pair. Two small helpers shorten the
 * repeated records, and the builder gathers types, scalars, enums, named tuples, globals,
 * functions, aliases and channels into one set of lists. Value and text are written separately and
 * must change together: a new field, a reordered entry or a changed default on one side breaks the
 * match. List order counts too, since the JSON arrays follow the order in which the entries stand
 * here.
 */
#include "schema/schema_fixture.hpp"

namespace zorva::testing {

using namespace zorva::schema;

namespace {

// Both arguments come by value and are moved into the record, so a caller can pass temporaries
// without a copy. A name of std::nullopt makes an unnamed member, which the JSON shows as
// "name":null instead of dropping the key.
TupleMemberDescriptor member(std::optional<std::string> name, TupleMemberKind kind) {
    return {std::move(name), std::move(kind)};
}

// Makes a short partitioned type in module "m" whose remaining lists stay empty, so its JSON shows
// what defaulted fields look like. The materialized flag simply follows abstract_: "Ev" passes
// true and gets both as true, while "A", "B" and "C" get both as false.
TypeDescriptor partitioned(std::string name, bool abstract_, bool junction, PartitionDescriptor p) {
    // The name fills two fields, so it is copied and not moved; moving it into the first would
    // leave the table name unspecified. Designated initialisers must follow the declaration order
    // of the fields, and fields left out take their defaults.
    return TypeDescriptor{
        .name = name,
        .module = "m",
        .table = name,
        .abstract_ = abstract_,
        .materialized = abstract_,
        .partition = std::move(p),
        .junction = junction,
    };
}

}  // namespace

// Returns a fresh value on each call, so a test may move from it or alter it without affecting
// another. The lists are plain data that has not gone through SchemaDescriptor::make, so a caller
// who needs a full schema has to assemble it from them.
SchemaLists full_schema_lists() {
    TypeDescriptor user{
        .name = "User",
        .module = "default",
        .table = "User",
        .description = "a \"user\"\t\n/\x1f\xc3\xa9",
        .parents = {"default::Base"},
        .interfaces = {"default::Named"},
        .properties =
            {
                PropertyDescriptor{
                    .name = "id",
                    .pg_type = "uuid",
                    .nullable = false,
                    .default_sql = "uuidv7()",
                    .check_constraints = {"length(name) > 0"},
                    .is_exclusive = true,
                    .is_pk = true,
                    .is_readonly = true,
                    .rewrites = {{.on = 3, .handler = "__new__.name"}},
                },
                PropertyDescriptor{
                    .name = "pt",
                    .pg_type = "jsonb[]",
                    .nullable = true,
                    .default_vexl = "1",
                    .description = "d",
                    .tuple_members =
                        std::vector<TupleMemberDescriptor>{
                            member(std::nullopt, {TupleMemberKind::Scalar{"int8"}}),
                            member("e", {TupleMemberKind::Enum{"default", "Color"}}),
                            member("n", {TupleMemberKind::NamedTuple{"geo", "Point"}}),
                            member("t", {TupleMemberKind::Tuple{}}),
                        },
                    .column_type = "text",
                },
                PropertyDescriptor{
                    .name = "empty",
                    .pg_type = "record",
                    .nullable = true,
                    .tuple_members = std::vector<TupleMemberDescriptor>{},
                },
            },
        .links = {LinkDescriptor{
            .name = "friend",
            .target = "default::User",
            .nullable = true,
            .rewrites = {{.on = 1, .handler = "x"}},
            .on_delete =
                {
                    {DeleteSide::Target, DeleteAction::Allow},
                    {DeleteSide::Source, DeleteAction::Restrict},
                    {DeleteSide::Target, DeleteAction::DeferredRestrict},
                    {DeleteSide::Source, DeleteAction::DeleteSource},
                    {DeleteSide::Source, DeleteAction::DeleteTarget},
                    {DeleteSide::Source, DeleteAction::DeleteTargetIfOrphan},
                },
            .through = "default::F",
        }},
        .multilinks = {MultiLinkDescriptor{
            .name = "tags",
            .target = "default::Tag",
            .nullable = true,
            .is_exclusive = true,
        }},
        .computed =
            {
                ComputedDescriptor{.name = "c", .expression = "1 + 1", .return_type = "int8"},
                ComputedDescriptor{
                    .name = "d", .expression = ".friend", .link_target = "default::User", .link_multi = true},
            },
        .constraints =
            {
                TypeConstraint{TypeConstraint::Exclusive{{"a", "b"}, "x"}},
                TypeConstraint{TypeConstraint::Expression{"1 > 0"}},
                TypeConstraint{TypeConstraint::Exclusive{}},
            },
        .indexes =
            {
                IndexDescriptor{.pointers = {"name"}, .unique = true},
                IndexDescriptor{.expression = "lower(.name)", .unless = ".x"},
            },
        .partition = PartitionDescriptor{"created", PartitionInterval::Daily, 4, 30},
        .vector_indexes =
            {
                VectorIndexDescriptor{.pointers = {"bio"}, .model = "m", .metric = "cosine", .dimensions = 1536},
                VectorIndexDescriptor{.index_name = "emb", .model = "m2", .metric = "euclidean"},
            },
        .search_indexes =
            {
                SearchIndexDescriptor{
                    .backend = SearchBackend::Postgres,
                    .pointers = {{"a", SearchWeight::A}, {"b", SearchWeight::B}, {"c", SearchWeight::C},
                                 {"d", SearchWeight::D}},
                },
                SearchIndexDescriptor{.index_name = "x", .backend = SearchBackend::OpenSearch},
                SearchIndexDescriptor{.index_name = "y", .backend = SearchBackend::Meilisearch},
            },
        .triggers = {{.on = 7, .timing = "After", .handler = "select 1"}},
        .signals = {{5}, {255}},
    };
    // Among the four partitioned types the intervals run through daily, weekly, monthly and
    // yearly. This one has no retention, which becomes null, and it is the only type here that is
    // abstract, materialized and a junction, so those flags are seen as true at least once.
    TypeDescriptor ev = partitioned("Ev", true, true, {"at", PartitionInterval::Weekly, 1, std::nullopt});
    // The helper has no argument for bases, so the list is set afterwards. The other types leave
    // it empty, which makes this the one place where a filled "bases" array is compared.
    ev.bases = {"m::X"};
    // The helper always stores a partition, even for an empty descriptor, so the reset on the next
    // line is needed to get "partition":null. Without it the JSON would hold a partition object
    // with default values.
    TypeDescriptor plain = partitioned("C", false, false, {});
    plain.partition.reset();

    SchemaLists lists;
    // The order User, Ev, A, B, C is the order in the JSON text. A and B cover the ends of the
    // retention range: 4294967295 is the largest 32-bit unsigned value and would come out wrong
    // through a signed 32-bit number, while 0 must be written as 0 and not be mistaken for the
    // null that Ev has. After this statement user, ev and plain are moved from and must not be
    // read.
    lists.types = {
        std::move(user),
        std::move(ev),
        partitioned("A", false, false, {"at", PartitionInterval::Monthly, 0, 4294967295u}),
        partitioned("B", false, false, {"at", PartitionInterval::Yearly, 2, 0}),
        std::move(plain),
    };
    // The values are positional: name, module, base, pg_type, check constraints and the sequence
    // flag, as the JSON keys show. The base "int64" and the pg_type "bigint" differ, so swapping
    // the two fields would be noticed.
    lists.scalars = {{"Seq", "default", "int64", "bigint", {"VALUE > 0"}, true}};
    lists.enums = {{"Color", "default", {"red", "green"}}};
    // Point comes before the Inner it mentions, and the lists keep that order. The mention is an
    // ordinary Scalar whose pg_type text is written out unchanged, brackets included. Inner has no
    // members and so gives "members":[], while Point has one named and one unnamed member.
    lists.named_tuples = {
        {"Point",
         "geo",
         {member("x", {TupleMemberKind::Scalar{"float8"}}),
          member(std::nullopt, {TupleMemberKind::Scalar{"__nt__:geo::Inner[]"}})}},
        {"Inner", "geo", {}},
    };
    // The two entries complement each other: the first is required and has neither expression,
    // giving two nulls, and the second is optional and has both, giving two strings. The default
    // keeps its SQL quotes, so "'x'" is five characters in the JSON, double quotes included.
    lists.globals = {
        {"user_id", "default", "uuid", true, std::nullopt, std::nullopt},
        {"me", "default", "str", false, "'x'", "select 1"},
    };
    // The three flags in a row are return_is_object, return_is_set and return_is_polymorphic. With
    // false, true, true, the last two could be swapped without any change in the JSON, so take
    // care with their order when editing.
    lists.functions = {{"f", "default", {{"a", "int8"}}, "int8", false, true, true, "stable", "a + 1"}};
    lists.aliases = {{"Al", "default", "select User"}};
    // One channel per payload form, and an object without fields as a fourth. Type and Scalar
    // payloads become an object with a single string, such as {"Scalar":"text"}. Object fields
    // become two-element arrays, [["a","int8"],["b","text"]], which keeps their order, and the
    // empty object gives [].
    lists.channels = {
        {"T", "default", "t", {ChannelPayload::Type{"default::User"}}, "d"},
        {"S", "default", "s", {ChannelPayload::Scalar{"text"}}, std::nullopt},
        {"O", "default", "o", {ChannelPayload::Object{{{"a", "int8"}, {"b", "text"}}}}, std::nullopt},
        {"E", "default", "e", {ChannelPayload::Object{}}, std::nullopt},
    };
    return lists;
}

const std::string_view kFullSchemaJson =
    R"json({"types":[{"name":"User","module":"default","table":"User","abstract_":false,"materialized":false,"d)json"
    R"json(escription":"a \"user\"\t\n/\u001fé","parents":["default::Base"],"interfaces":["default::Named"],"ba)json"
    R"json(ses":[],"properties":[{"name":"id","pg_type":"uuid","nullable":false,"default_sql":"uuidv7()","defau)json"
    R"json(lt_vexl":null,"description":null,"check_constraints":["length(name) > 0"],"is_exclusive":true,"is_pk)json"
    R"json(":true,"is_readonly":true,"rewrites":[{"on":3,"handler":"__new__.name"}],"tuple_members":null,"colum)json"
    R"json(n_type":null},{"name":"pt","pg_type":"jsonb[]","nullable":true,"default_sql":null,"default_vexl":"1")json"
    R"json(,"description":"d","check_constraints":[],"is_exclusive":false,"is_pk":false,"is_readonly":false,"re)json"
    R"json(writes":[],"tuple_members":[{"name":null,"kind":{"Scalar":{"pg_type":"int8"}}},{"name":"e","kind":{")json"
    R"json(Enum":{"module":"default","name":"Color"}}},{"name":"n","kind":{"NamedTuple":{"module":"geo","name":)json"
    R"json("Point"}}},{"name":"t","kind":{"Tuple":{"members":[]}}}],"column_type":"text"},{"name":"empty","pg_t)json"
    R"json(ype":"record","nullable":true,"default_sql":null,"default_vexl":null,"description":null,"check_const)json"
    R"json(raints":[],"is_exclusive":false,"is_pk":false,"is_readonly":false,"rewrites":[],"tuple_members":[],")json"
    R"json(column_type":null}],"links":[{"name":"friend","target":"default::User","nullable":true,"description")json"
    R"json(:null,"default_vexl":null,"is_exclusive":false,"is_readonly":false,"rewrites":[{"on":1,"handler":"x")json"
    R"json(}],"on_delete":[{"side":"Target","action":"Allow"},{"side":"Source","action":"Restrict"},{"side":"Ta)json"
    R"json(rget","action":"DeferredRestrict"},{"side":"Source","action":"DeleteSource"},{"side":"Source","actio)json"
    R"json(n":"DeleteTarget"},{"side":"Source","action":"DeleteTargetIfOrphan"}],"through":"default::F"}],"mult)json"
    R"json(ilinks":[{"name":"tags","target":"default::Tag","through":null,"nullable":true,"description":null,"d)json"
    R"json(efault_vexl":null,"on_delete":[],"is_exclusive":true}],"computed":[{"name":"c","expression":"1 + 1",)json"
    R"json("return_type":"int8","link_target":null,"link_multi":false},{"name":"d","expression":".friend","retu)json"
    R"json(rn_type":null,"link_target":"default::User","link_multi":true}],"constraints":[{"Exclusive":{"pointe)json"
    R"json(rs":["a","b"],"unless":"x"}},{"Expression":{"expr":"1 > 0"}},{"Exclusive":{"pointers":[],"unless":nu)json"
    R"json(ll}}],"indexes":[{"pointers":["name"],"expression":null,"unique":true,"unless":null},{"pointers":[],)json"
    R"json("expression":"lower(.name)","unique":false,"unless":".x"}],"partition":{"pointer":"created","interva)json"
    R"json(l":"Daily","premake":4,"retention":30},"vector_indexes":[{"index_name":null,"pointers":["bio"],"mode)json"
    R"json(l":"m","metric":"cosine","dimensions":1536},{"index_name":"emb","pointers":[],"model":"m2","metric":)json"
    R"json("euclidean","dimensions":0}],"search_indexes":[{"index_name":null,"backend":"Postgres","pointers":[{)json"
    R"json("name":"a","weight":"A"},{"name":"b","weight":"B"},{"name":"c","weight":"C"},{"name":"d","weight":"D)json"
    R"json("}]},{"index_name":"x","backend":"OpenSearch","pointers":[]},{"index_name":"y","backend":"Meilisearc)json"
    R"json(h","pointers":[]}],"triggers":[{"on":7,"timing":"After","handler":"select 1"}],"junction":false,"sig)json"
    R"json(nals":[{"on":5},{"on":255}]},{"name":"Ev","module":"m","table":"Ev","abstract_":true,"materialized":)json"
    R"json(true,"description":null,"parents":[],"interfaces":[],"bases":["m::X"],"properties":[],"links":[],"mu)json"
    R"json(ltilinks":[],"computed":[],"constraints":[],"indexes":[],"partition":{"pointer":"at","interval":"Wee)json"
    R"json(kly","premake":1,"retention":null},"vector_indexes":[],"search_indexes":[],"triggers":[],"junction":)json"
    R"json(true,"signals":[]},{"name":"A","module":"m","table":"A","abstract_":false,"materialized":false,"desc)json"
    R"json(ription":null,"parents":[],"interfaces":[],"bases":[],"properties":[],"links":[],"multilinks":[],"co)json"
    R"json(mputed":[],"constraints":[],"indexes":[],"partition":{"pointer":"at","interval":"Monthly","premake":)json"
    R"json(0,"retention":4294967295},"vector_indexes":[],"search_indexes":[],"triggers":[],"junction":false,"si)json"
    R"json(gnals":[]},{"name":"B","module":"m","table":"B","abstract_":false,"materialized":false,"description")json"
    R"json(:null,"parents":[],"interfaces":[],"bases":[],"properties":[],"links":[],"multilinks":[],"computed":)json"
    R"json([],"constraints":[],"indexes":[],"partition":{"pointer":"at","interval":"Yearly","premake":2,"retent)json"
    R"json(ion":0},"vector_indexes":[],"search_indexes":[],"triggers":[],"junction":false,"signals":[]},{"name")json"
    R"json(:"C","module":"m","table":"C","abstract_":false,"materialized":false,"description":null,"parents":[])json"
    R"json(,"interfaces":[],"bases":[],"properties":[],"links":[],"multilinks":[],"computed":[],"constraints":[)json"
    R"json(],"indexes":[],"partition":null,"vector_indexes":[],"search_indexes":[],"triggers":[],"junction":fal)json"
    R"json(se,"signals":[]}],"scalars":[{"name":"Seq","module":"default","base":"int64","pg_type":"bigint","che)json"
    R"json(ck_constraints":["VALUE > 0"],"is_sequence":true}],"enums":[{"name":"Color","module":"default","memb)json"
    R"json(ers":["red","green"]}],"named_tuples":[{"name":"Point","module":"geo","members":[{"name":"x","kind":)json"
    R"json({"Scalar":{"pg_type":"float8"}}},{"name":null,"kind":{"Scalar":{"pg_type":"__nt__:geo::Inner[]"}}}]})json"
    R"json(,{"name":"Inner","module":"geo","members":[]}],"globals":[{"name":"user_id","module":"default","scal)json"
    R"json(ar_type":"uuid","required":true,"default_expr":null,"computed_expr":null},{"name":"me","module":"def)json"
    R"json(ault","scalar_type":"str","required":false,"default_expr":"'x'","computed_expr":"select 1"}],"functi)json"
    R"json(ons":[{"name":"f","module":"default","params":[{"name":"a","pg_type":"int8"}],"return_pg_type":"int8)json"
    R"json(","return_is_object":false,"return_is_set":true,"return_is_polymorphic":true,"volatility":"stable",")json"
    R"json(body":"a + 1"}],"aliases":[{"name":"Al","module":"default","expr":"select User"}],"channels":[{"name)json"
    R"json(":"T","module":"default","wire_name":"t","payload":{"Type":"default::User"},"description":"d"},{"nam)json"
    R"json(e":"S","module":"default","wire_name":"s","payload":{"Scalar":"text"},"description":null},{"name":"O)json"
    R"json(","module":"default","wire_name":"o","payload":{"Object":[["a","int8"],["b","text"]]},"description":)json"
    R"json(null},{"name":"E","module":"default","wire_name":"e","payload":{"Object":[]},"description":null}]})json"
    ;

}  // namespace zorva::testing
