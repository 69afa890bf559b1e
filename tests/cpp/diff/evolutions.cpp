/*
 * Builds small schema changes, each with rows inserted under the old schema and a query whose
 * single value shows they survived the change. Every builder in the unnamed namespace returns a
 * complete Evolution, and evolutions() calls them in a fixed order. Function bodies and trigger
 * handlers are mere labels here: evolution_compiler() holds the SQL that stands for them, so a
 * builder that adds a function or a handler needs a matching entry there. No insert names an id,
 * which leaves that column to its own default.
 */
#include "evolutions.hpp"

#include "export/builders.hpp"

namespace zorva::testing {

using namespace build;
using A = schema::DeleteAction;

namespace {

// Takes the descriptor by value and returns the changed copy, so that a default can be added
// inside an initializer list, as in with_default(prop("qty", "int4"), "0").
PropertyDescriptor with_default(PropertyDescriptor p, std::string sql) {
    p.default_sql = std::move(sql);
    return p;
}

// Wraps the type in the Scalar alternative of the member's kind, which spares the tuple builder
// below the nested braces.
TupleMemberDescriptor member(std::string name, std::string pg_type) {
    return TupleMemberDescriptor{.name = std::move(name), .kind = {TupleMemberKind::Scalar{std::move(pg_type)}}};
}

// An existing table gains a link to a type that arrives in the same change, so the new table has
// to be there before a foreign key can point at it. The link is optional, which lets the old row
// stay without a tag.
Evolution new_type() {
    // Copied into linked below and used again for the before schema, so the two versions of Note
    // differ in the link alone.
    const TypeDescriptor note = type("app", "Note", {id_prop(), prop("title")});
    TypeDescriptor linked = note;
    linked.links = {link_to("tag", "app::Tag")};
    return {.name = "NewType",
            .before = schema_of({note}),
            .after = schema_of({linked, type("app", "Tag", {id_prop(), prop("label")})}),
            .rows = "INSERT INTO \"app\".\"Note\" (\"title\") VALUES ('kept')",
            .check = "SELECT \"title\" FROM \"app\".\"Note\"",
            .expected = "kept"};
}

// Puts several column changes on one table: qty and nums widen from int4 to int8, status becomes
// an enum, old goes, note and rank arrive, and label stays as it was. The row's status must be a
// member of the new enum, here 'b', or its conversion would fail.
Evolution properties() {
    const TypeDescriptor before = type("app", "Item", {id_prop(), with_default(prop("qty", "int4"), "0"), prop("old", "text", true),
                                                       prop("status"), prop("nums", "int4[]"), prop("label")});
    SchemaLists after;
    after.enums = {EnumDescriptor{.name = "Status", .module = "app", .members = {"a", "b"}}};
    // The default on qty spans its type change, so it must still be in place afterwards. The new
    // rank is required, and its default of 5 is what gives the existing row a value.
    after.types = {type("app", "Item", {id_prop(), with_default(prop("qty", "int8"), "0"), prop("status", "\"app\".\"Status\""),
                                        prop("nums", "int8[]"), prop("label"), prop("note", "text", true),
                                        with_default(prop("rank", "int4"), "5")})};
    // The check joins the converted values with the default of the added column: 3, b, {1,2} and
    // 5. A null in one of them would turn the whole concatenation null instead of leaving a gap.
    return {.name = "PropertiesAddedDroppedAndRetyped",
            .before = schema_of({before}),
            .after = schema_of(std::move(after)),
            .rows = "INSERT INTO \"app\".\"Item\" (\"qty\", \"old\", \"status\", \"nums\", \"label\") VALUES (3, 'o', 'b', '{1,2}', 'l')",
            .check = "SELECT \"qty\" || ' ' || \"status\" || ' ' || \"nums\"::text || ' ' || \"rank\" FROM \"app\".\"Item\"",
            .expected = "3 b {1,2} 5"};
}

// Swaps the two columns: a goes from optional to required and b the other way. The row has a value
// in both, since a null in a would make the server refuse NOT NULL.
Evolution nullability() {
    return {.name = "MadeRequiredAndOptional",
            .before = schema_of({type("default", "Doc", {id_prop(), prop("a", "text", true), prop("b")})}),
            .after = schema_of({type("default", "Doc", {id_prop(), prop("a"), prop("b", "text", true)})}),
            .rows = "INSERT INTO \"Doc\" (\"a\", \"b\") VALUES ('x', 'y')",
            .check = "SELECT \"a\" || \"b\" FROM \"Doc\"",
            .expected = "xy",
            .plain_only = true};
}

// Adds a member to an enum that a column already uses. The apostrophe in the new member is
// deliberate input: the label has to be escaped when it is written as an SQL literal.
Evolution enum_value() {
    SchemaLists before;
    before.enums = {EnumDescriptor{.name = "Mood", .module = "app", .members = {"happy"}}};
    before.types = {type("app", "Person", {id_prop(), prop("mood", "\"app\".\"Mood\"")})};
    // The copy has to be taken here, before the return statement moves the lists out of before.
    SchemaLists after = before;
    after.enums[0].members.push_back("it's sad");
    return {.name = "EnumValue",
            .before = schema_of(std::move(before)),
            .after = schema_of(std::move(after)),
            .rows = "INSERT INTO \"app\".\"Person\" (\"mood\") VALUES ('happy')",
            .check = "SELECT \"mood\"::text FROM \"app\".\"Person\"",
            .expected = "happy"};
}

// Adds a second check to a domain that a stored column uses. The row's 5 meets both VALUE > 0 and
// VALUE < 1000; a stored 1000 would make the new constraint fail on existing data.
Evolution domain_checks() {
    SchemaLists before;
    before.scalars = {ScalarDescriptor{.name = "Positive", .module = "app", .pg_type = "int4", .check_constraints = {"VALUE > 0"}}};
    before.types = {type("app", "Stock", {id_prop(), prop("n", "\"app\".\"Positive\"")})};
    SchemaLists after = before;
    after.scalars[0].check_constraints = {"VALUE > 0", "VALUE < 1000"};
    return {.name = "DomainChecks",
            .before = schema_of(std::move(before)),
            .after = schema_of(std::move(after)),
            .rows = "INSERT INTO \"app\".\"Stock\" (\"n\") VALUES (5)",
            .check = "SELECT \"n\" FROM \"app\".\"Stock\"",
            .expected = "5"};
}

// Changes a composite type used by a table and also exposed by an interface's view, so both depend
// on it while it gains a member.
Evolution tuple_member() {
    // Builds the whole schema from the tuple's members, so before and after differ in nothing but
    // that list.
    const auto lists = [](std::vector<TupleMemberDescriptor> members) {
        SchemaLists l;
        l.named_tuples = {NamedTupleDescriptor{.name = "Dims", .module = "default", .members = std::move(members)}};
        TypeDescriptor shape = interface_type("default", "Shape", {id_prop(), prop("dims", "__nt__:Dims", true)});
        TypeDescriptor box = type("default", "Box", {id_prop(), prop("dims", "__nt__:Dims", true)});
        box.interfaces = {"default::Shape"};
        l.types = {shape, box};
        return l;
    };
    // The row is stored as (1, 2) and then read through the Shape view. After the change h is
    // still 2 and the added d is null, which coalesce prints as '-', giving "2 -".
    return {.name = "NamedTupleGainsAMemberUnderAnInterfaceView",
            .before = schema_of(lists({member("w", "int4"), member("h", "int4")})),
            .after = schema_of(lists({member("w", "int4"), member("h", "int4"), member("d", "int4")})),
            .rows = "INSERT INTO \"Box\" (\"dims\") VALUES (ROW(1, 2))",
            .check = "SELECT (\"dims\").\"h\" || ' ' || coalesce((\"dims\").\"d\"::text, '-') FROM \"Shape\"",
            .expected = "2 -"};
}

// Both types exist beforehand and just the multi link is new, so the diff has to add what the link
// needs without creating either table again. The link also carries a source-side deletion policy.
Evolution gains_multi_link() {
    TypeDescriptor post = type("default", "Post", {id_prop(), prop("title")});
    TypeDescriptor linked = post;
    linked.multilinks = {multi("tags", "default::Tag", {source_side(A::DeleteTargetIfOrphan)})};
    const TypeDescriptor tag = type("default", "Tag", {id_prop()});
    return {.name = "ExistingTypeGainsAMultiLink",
            .before = schema_of({post, tag}),
            .after = schema_of({linked, tag}),
            .rows = "INSERT INTO \"Post\" (\"title\") VALUES ('p')",
            .check = "SELECT \"title\" FROM \"Post\"",
            .expected = "p"};
}

// Adds Dog to an interface that Cat already implements, so the interface's view has to take in a
// second table.
Evolution gains_implementor() {
    TypeDescriptor pet = interface_type("zoo", "Pet", {id_prop(), prop("name")});
    // Index 1 is name, as id_prop() comes first. Exclusivity is declared on the interface and not
    // repeated on Cat or Dog.
    pet.properties[1].is_exclusive = true;
    TypeDescriptor cat = type("zoo", "Cat", {id_prop(), prop("name")});
    cat.interfaces = {"zoo::Pet"};
    TypeDescriptor dog = type("zoo", "Dog", {id_prop(), prop("name")});
    dog.interfaces = {"zoo::Pet"};
    // Dog's table is empty after the change, so reading through Pet must still give Tom alone.
    return {.name = "InterfaceGainsAnImplementor",
            .before = schema_of({pet, cat}),
            .after = schema_of({pet, cat, dog}),
            .rows = "INSERT INTO \"zoo\".\"Cat\" (\"name\") VALUES ('Tom')",
            .check = "SELECT string_agg(\"name\", ',') FROM \"zoo\".\"Pet\"",
            .expected = "Tom"};
}

// The function returns a set of Product objects, so its result changes shape when Product gains
// price, although the function's own descriptor stays the same.
Evolution object_function() {
    const auto lists = [](bool priced) {
        SchemaLists l;
        TypeDescriptor product = type("shop", "Product", {id_prop(), prop("name")});
        if (priced) product.properties.push_back(prop("price", "int8", true));
        l.types = {product};
        l.functions = {FunctionDescriptor{.name = "all_products", .module = "shop", .params = {{"prefix", "text"}},
                                          .return_pg_type = "shop::Product", .return_is_object = true,
                                          .return_is_set = true, .volatility = "stable", .body = "products by prefix"}};
        return l;
    };
    // 'Lamp' starts with the argument 'La' and is returned. Its price is null in the old row and
    // prints as '-', hence "Lamp-".
    return {.name = "ObjectFunctionWhoseTypeGainsAProperty",
            .before = schema_of(lists(false)),
            .after = schema_of(lists(true)),
            .rows = "INSERT INTO \"shop\".\"Product\" (\"name\") VALUES ('Lamp')",
            .check = "SELECT \"name\" || coalesce(\"price\"::text, '-') FROM \"shop\".\"all_products\"('La')",
            .expected = "Lamp-"};
}

// The function and the table it reads arrive in one change, which makes their order matter: the
// SQL behind the function names Counter.
Evolution scalar_function() {
    SchemaLists after;
    after.types = {type("app", "Thing", {id_prop()}), type("app", "Counter", {id_prop(), prop("n", "int8")})};
    after.functions = {FunctionDescriptor{.name = "total", .module = "app", .return_pg_type = "int8", .volatility = "stable",
                                          .body = "sum(Counter.n)"}};
    // Counter starts empty, so total() gives 0 through its coalesce, and the one Thing row gives
    // the 1 in "0 1".
    return {.name = "NewScalarFunctionReadingANewTable",
            .before = schema_of({type("app", "Thing", {id_prop()})}),
            .after = schema_of(std::move(after)),
            .rows = "INSERT INTO \"app\".\"Thing\" DEFAULT VALUES",
            .check = "SELECT \"app\".\"total\"() || ' ' || count(*) FROM \"app\".\"Thing\"",
            .expected = "0 1"};
}

// Policies on links to an interface are triggers alone: a policy that changes a foreign key's
// clause is not something the diff sees, since it knows keys by name.
Evolution triggers() {
    // With swapped false, Customer has the audit trigger and Article the signal; with true they
    // change places. One change thus adds and removes a trigger and a signal. The policies move
    // too: DeleteSource leaves the customer link, which becomes Allow, and appears on items, which
    // had none.
    const auto lists = [](bool swapped) {
        TypeDescriptor party = interface_type("app", "Party", {id_prop(), prop("name")});
        TypeDescriptor customer = type("app", "Customer", {id_prop(), prop("name")});
        customer.interfaces = {"app::Party"};
        TypeDescriptor order = type("app", "Order", {id_prop()});
        order.links = {link_to("customer", "app::Party", {target_side(swapped ? A::Allow : A::DeleteSource)})};
        order.multilinks = {multi("items", "app::Party", swapped ? std::vector{target_side(A::DeleteSource)}
                                                                 : std::vector<OnDeletePolicy>{})};
        TypeDescriptor article = type("app", "Article", {id_prop(), prop("name")});
        // The handler name is the key under which evolution_compiler() keeps the SQL that writes
        // to AuditLog.
        const TriggerDescriptor audit{.on = 1, .timing = "After", .handler = "audit"};
        (swapped ? customer : article).signals = {SignalEntry{.on = 7}};
        (swapped ? article : customer).triggers = {audit};
        SchemaLists l;
        l.types = {party, customer, order, article, type("app", "AuditLog", {id_prop(), prop("note")})};
        return l;
    };
    // Ann is inserted while Customer still has the trigger, which writes one note. A second
    // "audit" in the result would mean that the change itself had fired a trigger.
    return {.name = "TriggersSignalsAndDeletionPoliciesAddedAndRemoved",
            .before = schema_of(lists(false)),
            .after = schema_of(lists(true)),
            .rows = "INSERT INTO \"app\".\"Customer\" (\"name\") VALUES ('Ann')",
            .check = "SELECT string_agg(\"note\", ',') FROM \"app\".\"AuditLog\"",
            .expected = "audit"};
}

// Removes a type with its multi link, which leaves the module old empty, along with an enum and a
// sequence scalar of the default module. Gone links to Keep, so its link has to go without taking
// Keep's row along.
Evolution removals() {
    TypeDescriptor gone = type("old", "Gone", {id_prop()});
    gone.multilinks = {multi("keeps", "default::Keep")};
    const TypeDescriptor keep = type("default", "Keep", {id_prop(), prop("v")});
    SchemaLists before;
    before.types = {keep, gone};
    before.enums = {EnumDescriptor{.name = "Level", .module = "default", .members = {"low"}}};
    before.scalars = {ScalarDescriptor{.name = "Ticket", .module = "default", .pg_type = "int8", .is_sequence = true}};
    return {.name = "TypeAndModuleRemoved",
            .before = schema_of(std::move(before)),
            .after = schema_of({keep}),
            .rows = "INSERT INTO \"Keep\" (\"v\") VALUES ('k'); INSERT INTO \"old\".\"Gone\" DEFAULT VALUES",
            .check = "SELECT \"v\" FROM \"Keep\"",
            .expected = "k"};
}

}  // namespace

// The builders share one signature, so a braced list of their names can be looped over as function
// pointers. A new builder takes part once it is listed here, and the result follows the list's
// order.
std::vector<Evolution> evolutions() {
    std::vector<Evolution> out;
    for (auto* make : {new_type, properties, nullability, enum_value, domain_checks, tuple_member, gains_multi_link,
                       gains_implementor, object_function, scalar_function, triggers, removals}) {
        out.push_back(make());
    }
    return out;
}

// Function bodies are found by qualified name and handlers by their text, so these keys must match
// the descriptors above. In the first body $1 is the function's prefix parameter. In the second
// the cast is needed because PostgreSQL's sum over int8 is numeric, while total is declared to
// return int8.
CannedCompiler evolution_compiler() {
    CannedCompiler c;
    c.bodies = {{"shop::all_products", {"SELECT * FROM \"shop\".\"Product\" WHERE starts_with(\"name\", $1)", false, false}},
                {"app::total", {"SELECT coalesce(sum(\"n\"), 0)::int8 FROM \"app\".\"Counter\"", false, false}}};
    // The insert sits in a WITH clause, so the statement as a whole is a SELECT that returns one
    // count, and PostgreSQL runs the insert to completion either way.
    c.handlers = {{"audit", "WITH i AS (INSERT INTO \"app\".\"AuditLog\" (\"note\") VALUES ('audit') RETURNING 1) SELECT count(*) FROM i"}};
    return c;
}

}  // namespace zorva::testing
