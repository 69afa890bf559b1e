/*
 * Builds one large schema and the canned answers for the query-language texts in it. The two
 * functions belong together: the compiler finds expressions, handlers and defaults by their exact
 * text, so changing one in the schema without its entry leads to a failure or to no default.
 * Function bodies are found by qualified name and rewrites by type and event. The types are built
 * as local values and copied into the lists near the end, so each must be complete by then.
 */
#include "kitchen_sink.hpp"

#include "builders.hpp"

namespace zorva::testing {

using namespace build;
using A = schema::DeleteAction;

namespace {

// Products, services and bundles share the interface Na'med: its view, its junction view of tags
// and one exclusive code% across all three tables.
TypeDescriptor named_implementor(std::string name) {
    // The interface declares the same three properties and the tags link, and they are repeated
    // here because the implementing type has the columns. The apostrophe must be doubled inside an
    // SQL literal and the percent sign is special to format(), so both names fail visibly if
    // written out raw.
    TypeDescriptor t = type("shop", std::move(name), {id_prop(), prop("name"), prop("code%")});
    t.interfaces = {"shop::Na'med"};
    t.multilinks = {multi("tags", "shop::Tag")};
    return t;
}

}  // namespace

schema::SchemaDescriptor kitchen_sink_schema() {
    SchemaLists lists;

    TypeDescriptor named = interface_type("shop", "Na'med", {id_prop(), prop("name"), prop("code%")});
    named.multilinks = {multi("tags", "shop::Tag")};
    // Being declared on the interface, this covers Product, Service and Bundle together: a code
    // used in one may not appear in another. A unique index on each table could not ensure that.
    named.constraints = {TypeConstraint{TypeConstraint::Exclusive{.pointers = {"code%"}}}};

    TypeDescriptor product = named_implementor("Product");
    // Each new property is finished through back() right after it is added. A reference to an
    // element would not survive the next push_back, which may move the whole vector.
    auto& props = product.properties;
    props.push_back(prop("sku"));
    props.back().is_exclusive = true;
    props.push_back(prop("price", "numeric"));
    // This default is a query-language text and is answered by the compiler's defaults entry,
    // while a default_sql, as on ticket below, is SQL already.
    props.back().default_vexl = "0";
    props.back().check_constraints = {"price >= 0"};
    props.push_back(prop("stock", "\"shop\".\"Positive\"", true));
    props.push_back(prop("ticket", "int8"));
    // The sequence belongs to the scalar Ticket, listed with is_sequence further down, so the two
    // names have to agree.
    props.back().default_sql = "nextval('\"shop\".\"Ticket_seq\"')";
    props.push_back(prop("status", "\"shop\".\"Status\""));
    props.back().default_sql = "'active'";
    props.push_back(prop("retired", "bool"));
    props.back().default_sql = "false";
    // The type refers to the named tuple Dims in the lists, whereas loc below carries its members
    // in the property itself.
    props.push_back(prop("dims", "__nt__:shop::Dims", true));
    props.push_back(prop("loc", "", true));
    props.back().tuple_members = std::vector<TupleMemberDescriptor>{
        TupleMemberDescriptor{.name = "lat", .kind = {TupleMemberKind::Scalar{"float8"}}},
        TupleMemberDescriptor{.name = "lng", .kind = {TupleMemberKind::Scalar{"float8"}}}};
    props.push_back(prop("slug", "text", true));
    // The number is a set of event bits: 3 is 1 and 2 together, so slug is rewritten on both and
    // name_len only on 1. The compiler's rewrites must list the same properties for each event.
    props.back().rewrites = {RewriteEntry{.on = 3, .handler = "str_lower(.name)"}};
    props.push_back(prop("name_len", "int4", true));
    props.back().rewrites = {RewriteEntry{.on = 1, .handler = "len(.name)"}};
    product.links = {link_to("maker", "shop::Maker")};
    // The first constraint leaves out retired rows and the second is a condition across the type.
    // Their texts go through the compiler, unlike the check on price, which is SQL.
    product.constraints = {TypeConstraint{TypeConstraint::Exclusive{.pointers = {"name"}, .unless = ".retired"}},
                           TypeConstraint{TypeConstraint::Expression{.expr = ".price < 1000000"}}};
    product.indexes = {IndexDescriptor{.pointers = {"price"}}, IndexDescriptor{.expression = "str_lower(.name)"},
                       IndexDescriptor{.pointers = {"status"}, .unless = ".retired"}};
    product.triggers = {TriggerDescriptor{.on = 1, .timing = "After", .handler = "insert AuditLog"},
                        TriggerDescriptor{.on = 2, .timing = "After", .handler = "update Stats"},
                        TriggerDescriptor{.on = 4, .timing = "Before", .handler = "delete AuditLog"}};

    TypeDescriptor pet = interface_type("default", "Pet", {id_prop(), prop("name")});
    TypeDescriptor cat = type("default", "Cat", {id_prop(), prop("name")});
    cat.interfaces = {"default::Pet"};
    TypeDescriptor dog = type("default", "Dog", {id_prop(), prop("name")});
    dog.interfaces = {"default::Pet"};
    TypeDescriptor obrien = type("default", "O'Brien 100%", {id_prop()});
    // The pet may be a row of Cat or of Dog, so no single table holds all valid targets and an
    // ordinary foreign key can't express the link.
    obrien.links = {link_to("pet", "default::Pet")};

    TypeDescriptor customer = type("default", "Customer", {id_prop(), prop("email")});
    TypeDescriptor coupon = type("default", "Coupon", {id_prop()});
    TypeDescriptor order = type("default", "Order", {id_prop()});
    // Three links with different rules for deleting the target: none given, DeferredRestrict and
    // Allow.
    order.links = {link_to("customer", "default::Customer", {}, false),
                   link_to("coupon", "default::Coupon", {target_side(A::DeferredRestrict)}),
                   link_to("note", "default::Note", {target_side(A::Allow)})};
    TypeDescriptor review = type("default", "Review", {id_prop()});
    review.links = {link_to("product", "shop::Product", {target_side(A::DeleteSource)}, false)};
    TypeDescriptor image = type("default", "Image", {id_prop()});
    TypeDescriptor post = type("default", "Post", {id_prop()});
    post.links = {link_to("cover", "default::Image", {source_side(A::DeleteTargetIfOrphan)})};
    TypeDescriptor playlist = type("default", "Playlist", {id_prop()});
    // Both links lead to Song, with policies on opposite sides: one may delete songs that are left
    // without a link, the other reacts to a song being deleted.
    playlist.multilinks = {multi("songs", "default::Song", {source_side(A::DeleteTargetIfOrphan)}),
                           multi("featured", "default::Song", {target_side(A::DeleteSource)})};
    TypeDescriptor rated = type("default", "Rated", {prop("id", "uuid"), prop("stars", "int4")});
    rated.junction = true;
    rated.indexes = {IndexDescriptor{.pointers = {"stars"}, .unless = ".stars = 0"}};
    playlist.links = {link_to("top", "default::Song")};
    // The builder has no argument for a junction type, so it is set afterwards. Rated must be
    // marked as a junction and be in the list of types for the name to lead anywhere.
    playlist.links[0].through = "default::Rated";
    playlist.links[0].is_exclusive = true;

    TypeDescriptor article = type("default", "Article", {id_prop(), prop("title"), prop("body", "text", true)});
    // 7 is 1, 2 and 4 together, the event bits that Product's triggers use one at a time.
    article.signals = {SignalEntry{.on = 7}};
    article.search_indexes = {SearchIndexDescriptor{.pointers = {{"title", SearchWeight::A}, {"body", SearchWeight::B}}}};

    lists.types = {named,  product, type("shop", "Tag", {id_prop(), prop("label")}), type("shop", "Maker", {id_prop()}),
                   named_implementor("Service"), named_implementor("Bundle"), pet, cat, dog, obrien, customer, coupon,
                   type("default", "Note", {id_prop()}), order, review, image, post, type("default", "Song", {id_prop()}),
                   rated, playlist, article, type("shop", "AuditLog", {id_prop(), prop("note")}),
                   type("shop", "Stats", {id_prop(), prop("updates", "int8")})};
    // The last two members hold an apostrophe and a dollar quote, which would end a string or a
    // dollar-quoted block if they were pasted in unchanged.
    lists.enums = {EnumDescriptor{.name = "Status", .module = "shop", .members = {"active", "retired", "it's", "$$"}}};
    lists.scalars = {ScalarDescriptor{.name = "Positive", .module = "shop", .pg_type = "int4",
                                      .check_constraints = {"VALUE > 0"}},
                     ScalarDescriptor{.name = "Ticket", .module = "shop", .pg_type = "int8", .is_sequence = true}};
    lists.named_tuples = {NamedTupleDescriptor{
        .name = "Dims", .module = "shop",
        .members = {TupleMemberDescriptor{.name = "w", .kind = {TupleMemberKind::Scalar{"int4"}}},
                    TupleMemberDescriptor{.name = "h", .kind = {TupleMemberKind::Scalar{"int4"}}}}}};
    lists.functions = {
        FunctionDescriptor{.name = "product_count", .module = "shop", .return_pg_type = "int8", .volatility = "stable",
                           .body = "select count(Product)"},
        FunctionDescriptor{.name = "all_products", .module = "shop", .return_pg_type = "shop::Product",
                           .return_is_object = true, .return_is_set = true, .volatility = "stable",
                           .body = "select Product"},
    };
    return schema_of(std::move(lists));
}

CannedCompiler kitchen_sink_compiler() {
    CannedCompiler c;
    c.defaults = {{"0", "0"}};
    // The entry for .retired serves both the exclusive constraint and the status index. The one
    // for str_lower serves the index alone: slug's rewrite has the same text but is answered by
    // type and event.
    c.expressions = {{".retired", "\"retired\""},
                     {".price < 1000000", "(\"price\" < 1000000)"},
                     {"str_lower(.name)", "lower(\"name\")"},
                     {".stars = 0", "(\"stars\" = 0)"}};
    // The first body contains $$ inside a literal, so wrapping it in plain $$ quotes would end the
    // function too early.
    c.bodies = {{"shop::product_count", {"SELECT count(*) FROM \"shop\".\"Product\" WHERE \"name\" <> 'a$$b'", false, false}},
                {"shop::all_products", {"SELECT * FROM \"shop\".\"Product\"", false, false}}};
    // The delete text ends in a semicolon and the other two don't, so code that places a handler
    // inside a larger statement meets both forms.
    c.handlers = {
        {"insert AuditLog",
         "WITH i AS (INSERT INTO \"shop\".\"AuditLog\" (\"note\") VALUES ('insert ' || NEW.\"name\") RETURNING 1) SELECT "
         "count(*) FROM i"},
        {"update Stats", "WITH u AS (UPDATE \"shop\".\"Stats\" SET \"updates\" = \"updates\" + 1 RETURNING 1) SELECT count(*) FROM u"},
        {"delete AuditLog",
         "WITH d AS (DELETE FROM \"shop\".\"AuditLog\" WHERE \"note\" = 'insert ' || OLD.\"name\" RETURNING 1) SELECT "
         "count(*) FROM d;"},
    };
    c.rewrites[{"shop::Product", 1}] = {{"slug", "lower(NEW.\"name\")", false}, {"name_len", "length(NEW.\"name\")", true}};
    c.rewrites[{"shop::Product", 2}] = {{"slug", "lower(NEW.\"name\")", false}};
    return c;
}

}  // namespace zorva::testing
