"""A new user's course-registration application, as declared, for scale_forms.py: 31,000
objects and 64,664 link rows at scale 1, ten times as many at scale 10.

    Level       enum Intro, Intermediate, Advanced
    Student     {name, email exclusive}                                              8,000
    Course      {code exclusive, title, level: Level,                                   500
                 prerequisites -> Course (multi, through the junction type Prerequisite {min_grade})}
    Assessment  {code exclusive, title}                                               2,500
    Enrolment   {student -> Student, course -> Course, grade (missing while open),    20,000
                 assessments -> Assessment (multi, through the junction type AssessmentWeight {weight})}

A course has three prerequisites (1,500 rows), an enrolment three or four assessments
(63,164 rows). `Enrolment.student` and `Enrolment.course` are indexed.

The forms: a value compared with a walk that starts with a backlink and goes on through
a link and the self multi-link (E1), and a group by the enum reached through a link (K1);
the write: enrolments inserted in bulk from a JSON batch of 250, 1,000 and 5,000 items, each
with three weighted assessments (W1).
"""

from __future__ import annotations

import json

from zorva import _core as core

from declare import declarations, prop as _prop
from form import Bench, Form, Write

MODULE = "courses"
_type, _ = declarations(MODULE)
STUDENTS, COURSES, ASSESSMENTS, ENROLMENTS = 8_000, 500, 2_500, 20_000
PREREQUISITES = 3
# Enrolments with a fourth assessment (the rest have three).
FOURTH = 3_164


def schema() -> core.SchemaDescriptor:
    student = _type("Student", [_prop("name"), _prop("email", is_exclusive=True)])
    prerequisite = _type("Prerequisite", [_prop("min_grade", "int4")], junction=True)
    course = _type(
        "Course",
        [_prop("code", is_exclusive=True), _prop("title"), _prop("level", f'"{MODULE}"."Level"')],
        multilinks=[
            core.MultiLinkDescriptor("prerequisites", f"{MODULE}::Course", through=f"{MODULE}::Prerequisite")
        ],
    )
    assessment = _type("Assessment", [_prop("code", is_exclusive=True), _prop("title")])
    weight = _type("AssessmentWeight", [_prop("weight", "float8")], junction=True)
    enrolment = _type(
        "Enrolment",
        [_prop("grade", "int4", True)],
        links=[
            core.LinkDescriptor("student", f"{MODULE}::Student", False),
            core.LinkDescriptor("course", f"{MODULE}::Course", False),
        ],
        multilinks=[
            core.MultiLinkDescriptor("assessments", f"{MODULE}::Assessment", through=f"{MODULE}::AssessmentWeight")
        ],
        indexes=[core.IndexDescriptor(["student"]), core.IndexDescriptor(["course"])],
    )
    return core.SchemaDescriptor(
        types=[student, prerequisite, course, assessment, weight, enrolment],
        enums=[core.EnumDescriptor("Level", MODULE, ["Intro", "Intermediate", "Advanced"])],
    )


def sizes(scale: int) -> list[tuple[str, int]]:
    objects = (STUDENTS + COURSES + ASSESSMENTS + ENROLMENTS) * scale
    links = (COURSES * PREREQUISITES + ENROLMENTS * 3 + FOURTH) * scale
    return [("objects", objects), ("link rows", links)]


# Deterministic rows: every figure is a function of the row number.
def data(scale: int = 1) -> str:
    m = MODULE
    students, courses, assessments, enrolments = STUDENTS * scale, COURSES * scale, ASSESSMENTS * scale, ENROLMENTS * scale
    return f"""
INSERT INTO {m}."Student" (name, email)
SELECT 'student ' || i, 'student' || i || '@example.edu' FROM generate_series(1, {students}) AS i;
INSERT INTO {m}."Course" (code, title, level)
SELECT 'C' || lpad(i::text, 5, '0'), 'course ' || i, (ARRAY['Intro', 'Intermediate', 'Advanced'])[1 + i % 3]::{m}."Level"
FROM generate_series(1, {courses}) AS i;
INSERT INTO {m}."Assessment" (code, title)
SELECT 'A' || lpad(i::text, 6, '0'), 'assessment ' || i FROM generate_series(1, {assessments}) AS i;
CREATE TEMPORARY TABLE n_student AS SELECT id, row_number() OVER (ORDER BY email) AS n FROM {m}."Student";
CREATE TEMPORARY TABLE n_course AS SELECT id, row_number() OVER (ORDER BY code) AS n FROM {m}."Course";
CREATE TEMPORARY TABLE n_assessment AS SELECT id, row_number() OVER (ORDER BY code) AS n FROM {m}."Assessment";
INSERT INTO {m}."Course.prerequisites" (source, target, min_grade)
SELECT c.id, p.id, 40 + (c.n * 7 + k) % 40
FROM n_course c CROSS JOIN (VALUES (1), (7), (31)) AS o(k)
JOIN n_course p ON p.n = 1 + (c.n - 1 + o.k) % {courses};
INSERT INTO {m}."Enrolment" (student_id, course_id, grade)
SELECT s.id, c.id, CASE WHEN i % 6 <> 0 THEN 40 + (i * 11) % 61 END
FROM generate_series(1, {enrolments}) AS i
JOIN n_student s ON s.n = 1 + (i * 7) % {students}
JOIN n_course c ON c.n = 1 + (i * 13) % {courses};
INSERT INTO {m}."Enrolment.assessments" (source, target, weight)
SELECT e.id, a.id, 1.0 / (3 + (e.n * 7919 % {enrolments} < {FOURTH * scale})::int)
FROM (SELECT id, row_number() OVER (ORDER BY id) AS n FROM {m}."Enrolment") AS e
CROSS JOIN LATERAL generate_series(1, 3 + (e.n * 7919 % {enrolments} < {FOURTH * scale})::int) AS j
JOIN n_assessment a ON a.n = 1 + (e.n * 5 + j * 97) % {assessments};
DROP TABLE n_student, n_course, n_assessment;
"""


S = MODULE
COURSE = "C00042"
PARAMS = {"c": COURSE}

FORMS: dict[str, Form] = {
    # A value compared with a walk that starts with a backlink, then a link and the
    # self multi-link through a junction type.
    "E1": Form(
        "select Student { name } filter <str>$c in .<student[is Enrolment].course.prerequisites.code",
        f"""SELECT s.id, s.name FROM {S}."Student" s
WHERE s.id IN (SELECT e.student_id FROM {S}."Enrolment" e
               WHERE e.course_id IN (SELECT p.source FROM {S}."Course.prerequisites" p
                                     JOIN {S}."Course" c ON c.id = p.target WHERE c.code = $1))""",
        ["id", "name"],
        args=[COURSE],
    ),
    # Groups by an enum reached through a link.
    "K1": Form(
        "group Enrolment { grade } using lvl := .course.level by lvl",
        f"""SELECT c.level, array_agg(e.id) FROM {S}."Enrolment" e JOIN {S}."Course" c ON c.id = e.course_id
GROUP BY c.level""",
        group=True,
    ),
}



def enrolments(n: int) -> str:
    """A batch of n new enrolments as JSON: a student, a course, a grade (missing for every
    fifth) and the codes of three assessments (the third missing for every seventh), all of
    rows every scale holds."""
    items = []
    for i in range(1, n + 1):
        item = {
            "student": f"student{1 + (i * 31) % STUDENTS}@example.edu",
            "course": f"C{1 + (i * 7) % COURSES:05d}",
            "a1": f"A{1 + (i * 3) % ASSESSMENTS:06d}",
            "a2": f"A{1 + (i * 3 + 1) % ASSESSMENTS:06d}",
        }
        if i % 5:
            item["grade"] = 40 + i % 60
        if i % 7:
            item["a3"] = f"A{1 + (i * 3 + 2) % ASSESSMENTS:06d}"
        items.append(item)
    return json.dumps(items)


WRITES: dict[str, Write] = {
    # Enrolments inserted in bulk from JSON, each with weighted assessments.
    "W1": Write(
        "for x in json_array_unpack(<json>$rows) union (insert Enrolment {"
        " student := (select Student filter .email = <str>x['student']),"
        " course := (select Course filter .code = <str>x['course']),"
        " grade := <int32>x['grade'],"
        " assessments := { (select Assessment filter .code = <str>x['a1']) { @weight := 0.5 },"
        " (select Assessment filter .code = <str>x['a2']) { @weight := 0.3 },"
        " (select Assessment filter .code = <str>x['a3']) { @weight := 0.2 } } })",
        f"""WITH items AS (
    SELECT uuidv7() AS id, x.v FROM jsonb_array_elements($1::jsonb) AS x(v)
), made AS (
    INSERT INTO {S}."Enrolment" (id, student_id, course_id, grade)
    SELECT i.id, s.id, c.id, (i.v->>'grade')::int4
    FROM items i JOIN {S}."Student" s ON s.email = i.v->>'student' JOIN {S}."Course" c ON c.code = i.v->>'course'
    RETURNING id
), weighted AS (
    INSERT INTO {S}."Enrolment.assessments" (source, target, weight)
    SELECT i.id, a.id, w.weight
    FROM items i CROSS JOIN (VALUES ('a1', 0.5), ('a2', 0.3), ('a3', 0.2)) AS w(k, weight)
    JOIN {S}."Assessment" a ON a.code = i.v->>w.k
)
SELECT id FROM made""",
        enrolments,
        f"""SELECT ROW(s.email, c.code, e.grade,
           (SELECT array_agg(a.code || ':' || w.weight ORDER BY a.code) FROM {S}."Enrolment.assessments" w
            JOIN {S}."Assessment" a ON a.id = w.target WHERE w.source = e.id))::text
FROM {S}."Enrolment" e JOIN {S}."Student" s ON s.id = e.student_id JOIN {S}."Course" c ON c.id = e.course_id
WHERE e.id = ANY($1::uuid[])""",
    ),
}

BENCH = Bench("courses", schema, data, FORMS, PARAMS, sizes, WRITES)
