#!/bin/bash
# Calls every procedure of a demo database once and checks the server-side
# rules (duplicate resident numbers, text length, picture upsert, team cascade).
#   selfcheck.sh DBPATH
# DBPATH is created with the demo data when it does not exist; an existing
# file must be a fresh demo database. The checks change its data.
set -u

here=$(cd "$(dirname "$0")" && pwd)
db=${1:-}
if [ -z "$db" ]; then
    echo "usage: $0 DBPATH" >&2
    exit 2
fi
if [ ! -e "$db" ]; then
    "$here/create-db.sh" "$db" --demo || exit 1
fi
isql=$(command -v isql-fb || command -v isql)
version=$(head -n 1 "$here/../VERSION" | tr -d '\r' | sed 's/^[[:space:]]*//; s/[[:space:]]*$//')

failures=0
checks=0
covered=""

# Runs SQL (isql syntax, ^ free) against the database and commits.
run() {
    printf '%s\n' "SET HEADING OFF;" "$1" "COMMIT;" | "$isql" -q -bail -ch UTF8 "$db" 2>&1
}

# Whitespace-collapsed output of run.
flat() {
    run "$1" | tr -s ' \t\n' '   ' | sed 's/^ //; s/ $//'
}

note() {
    covered="$covered $(printf '%s' "$1" | grep -o -E '\b[A-Z0-9_]{6,}\b' | tr '\n' ' ')"
}

pass() { checks=$((checks + 1)); }
fail() {
    checks=$((checks + 1))
    failures=$((failures + 1))
    echo "FAIL: $1" >&2
    [ -n "${2:-}" ] && echo "      got: $2" >&2
}

# expect NAME SQL EXPECTED: the collapsed output equals EXPECTED.
expect() {
    note "$2"
    local got
    got=$(flat "$2")
    if [ "$got" = "$3" ]; then pass; else fail "$1 (expected '$3')" "$got"; fi
}

# expect_error NAME SQL PATTERN: the statement fails with a message matching PATTERN.
expect_error() {
    note "$2"
    local got
    got=$(run "$2")
    if printf '%s' "$got" | grep -q -E "$3"; then pass; else fail "$1 (expected error /$3/)" "$got"; fi
}

# exec_ok NAME SQL: the statements run without error.
exec_ok() {
    note "$2"
    local got
    if got=$(run "$2") && ! printf '%s' "$got" | grep -q -E 'Statement failed|SQLSTATE'; then pass; else fail "$1" "$got"; fi
}

# Valid test resident numbers (check digit computed as the client does).
jumin() {
    local d12=$1 w=234567892345 s=0 i c
    for i in 0 1 2 3 4 5 6 7 8 9 10 11; do
        s=$((s + ${d12:i:1} * ${w:i:1}))
    done
    c=$(((11 - s % 11) % 10))
    printf '%s%s' "$d12" "$c"
}
J1=$(jumin 120101312345)
J2=$(jumin 110505423456)
J3=$(jumin 900303134567)
JOFF=$(flat "SELECT M_JUMIN FROM REGISTED_DIRECTOR WHERE ID = 1;")
[ "$(flat "SELECT M_NAME FROM REGISTED_DIRECTOR WHERE ID = 1;")" = "김민준" ] || {
    echo "selfcheck.sh: $db is not a fresh demo database" >&2
    exit 1
}

## Version and installer
expect "published version" "SELECT CURRENT_VERSION FROM VERSION_MANAGER_SEL(1);" "$version"
expect "no version for another program" "SELECT COUNT(*) FROM VERSION_MANAGER_SEL(2);" "0"
expect "no installer stored" "SELECT COUNT(*) FROM UPDATE_FILE_SEL('1');" "0"
exec_ok "store installer" "INSERT INTO UPDATE_FILE (FILE_ID, UPDATE_FILE) VALUES ('1', x'4D5A9000');"
expect "installer by text key" "SELECT OCTET_LENGTH(UPDATE_FILE) FROM UPDATE_FILE_SEL('1');" "4"
expect "installer key not numeric" "SELECT COUNT(*) FROM UPDATE_FILE_SEL('abc');" "0"

## Logins
expect "official login" "SELECT ID, APPROVED FROM REGISTED_DIRECTOR_SEL_SEARCH2(2026, '김민준', '${JOFF:0:6}');" "1 1"
expect "official login, wrong password" "SELECT COUNT(*) FROM REGISTED_DIRECTOR_SEL_SEARCH2(2026, '김민준', '000000');" "0"
expect "official login, wrong year" "SELECT COUNT(*) FROM REGISTED_DIRECTOR_SEL_SEARCH2(2025, '김민준', '${JOFF:0:6}');" "0"
expect "unapproved official login" "SELECT APPROVED FROM REGISTED_DIRECTOR_SEL_SEARCH2(2026, '이서연', '$(flat "SELECT SUBSTRING(M_JUMIN FROM 1 FOR 6) FROM REGISTED_DIRECTOR WHERE ID = 2;")');" "0"
expect "official without resident number cannot log in" "SELECT COUNT(*) FROM REGISTED_DIRECTOR_SEL_SEARCH2(2026, '박지훈', '');" "0"
CPW=$(flat "SELECT SUBSTRING(BIRTH_DAY FROM 1 FOR 6) FROM REGISTED_CENTER WHERE ID = 1;")
expect "dojang login" "SELECT ID, CENTER_NAME, C_AREA FROM REGISTED_CENTER_SEL_SEARCH('박지훈', '$CPW');" "1 한마음태권도장 강서구"
expect "dojang login, wrong password" "SELECT COUNT(*) FROM REGISTED_CENTER_SEL_SEARCH('박지훈', '111111');" "0"
expect "dojang record" "SELECT ID, EMAIL FROM REGISTED_CENTER_SEL_SEARCHALL('박지훈', '$CPW');" "1 hanmaum@example.com"

## Lookups and lists
expect "official lookup in id order" "SELECT CAST(LIST(ID) AS VARCHAR(500)) FROM (SELECT ID FROM REGISTED_DIRECTOR_LOOK);" "1,2,3"
expect "category lookup" "SELECT COUNT(*), MIN(ID) FROM APPLIED_KIND_LOOKUP;" "$(flat "SELECT COUNT(*), MIN(ID) FROM APPLIED_KIND;")"
expect "weight lookup" "SELECT COUNT(*) FROM ATHLETE_WEIGHT_LOOKUP;" "$(flat "SELECT COUNT(*) FROM ATHLETE_WEIGHT;")"
expect "schools by kind and name, no dojang teams" "SELECT CAST(LIST(M_KIND) AS VARCHAR(500)) FROM (SELECT M_KIND FROM SCHOOL_MEMBER_SEL);" "0,0,1,1,2,2,3,3"
expect "competitions newest first" "SELECT CAST(LIST(ID) AS VARCHAR(500)) FROM (SELECT ID FROM COMPETITIONS_SEL_SHOW);" "1,2,3,4,5"
expect "competition statuses" "SELECT CAST(LIST(IS_ACTIVE) AS VARCHAR(500)) FROM (SELECT IS_ACTIVE FROM COMPETITIONS_SEL_SHOW);" "1,0,1,3,2"
expect "sparring categories" "SELECT COUNT(*), MIN(K_KIND), MAX(K_KIND) FROM APPLIED_KIND_SEL(1, 0);" "6 0 0"
expect "pumsae categories of both kinds" "SELECT COUNT(*), MIN(K_GROUP), MAX(K_GROUP) FROM APPLIED_KIND_SEL(1, 1);" "3 0 1"
CAT=$(flat "SELECT FIRST 1 ID FROM APPLIED_KIND_SEL(1, 0);")
expect "weight classes of a category" "SELECT COUNT(*), MIN(CATEGORY_ID) FROM ATHLETE_WEIGHT_SEL($CAT);" "5 $CAT"
expect "category price" "SELECT CAST(UPRICE AS INTEGER) FROM APPLIED_KIND_SELPRICE($CAT);" "50000"
W1=$(flat "SELECT FIRST 1 ID FROM ATHLETE_WEIGHT_SEL($CAT);")

## Official sign-up and record
expect "existing official" "SELECT COUNT(*) FROM REGISTED_DIRECTOR_EXEISTS(2026, '김민준', '$JOFF');" "1"
expect "new official not yet there" "SELECT COUNT(*) FROM REGISTED_DIRECTOR_EXEISTS(2026, '홍길동', '$J3');" "0"
exec_ok "sign-up" "EXECUTE PROCEDURE REGISTED_DIRECTOR_INS(NULL, 0, 2026, '2026-03-01', 1, '홍길동', 0, '$J3', '010-1', 'a@b.c', '주소', 0, 1, '', 0, '', 1, 0, 0, 0, 0, '20260301120000001', 0);
EXECUTE PROCEDURE REGISTED_DIRECTOR_ATTACH_INS('20260301120000001', x'FFD8FFD9', x'', x'', x'', x'');"
expect "signed-up official exists" "SELECT COUNT(*) FROM REGISTED_DIRECTOR_EXEISTS(2026, '홍길동', '$J3');" "1"
NEWDIR=$(flat "SELECT ID FROM REGISTED_DIRECTOR_SEL_SEARCH(2026, '홍길동', '$J3');")
expect "record by full number" "SELECT APPROVED, HAS_PICTURE, GUID_NO FROM REGISTED_DIRECTOR_SEL_SEARCH(2026, '홍길동', '$J3');" "0 1 20260301120000001"
expect "attachments by GUID" "SELECT OCTET_LENGTH(A_PICTURE), OCTET_LENGTH(ATTACH1) FROM REGISTED_DIRECTOR_ATTACH_SEL('20260301120000001');" "4 0"
exec_ok "store attachment 1 and 2" "EXECUTE PROCEDURE REGISTED_DIRECTOR_ATTACH_UPD1('20260301120000001', x'FFD8AAFFD9');
EXECUTE PROCEDURE REGISTED_DIRECTOR_UPDATTACH1($NEWDIR, 1);
EXECUTE PROCEDURE REGISTED_DIRECTOR_ATTACH_UPD2('20260301120000001', x'FFD8BBBBFFD9');
EXECUTE PROCEDURE REGISTED_DIRECTOR_UPDATTACH2($NEWDIR, 1);
UPDATE REGISTED_DIRECTOR SET ATTACH3 = 1, ATTACH4 = 1 WHERE ID = $NEWDIR;
UPDATE REGISTED_DIRECTOR_ATTACH SET ATTACH3 = x'01', ATTACH4 = x'0202' WHERE A_GUID = '20260301120000001';"
expect "attachments stored" "SELECT OCTET_LENGTH(A_PICTURE), OCTET_LENGTH(ATTACH1), OCTET_LENGTH(ATTACH2) FROM REGISTED_DIRECTOR_ATTACH_SEL('20260301120000001');" "4 5 6"
exec_ok "save official with null ATTACH3/4" "EXECUTE PROCEDURE REGISTED_DIRECTOR_UPD($NEWDIR, 0, 2026, '2026-03-01', 1, '홍길동', 0, '$J3', '010-2', 'a@b.c', '새 주소', 0, 2, '02-1', 0, '', 1, 1, 1, NULL, NULL, '20260301120000001', 0);
EXECUTE PROCEDURE REGISTED_DIRECTOR_ATTACH_UPD('20260301120000001', x'FFD8CCFFD9', x'FFD8AAFFD9', x'FFD8BBBBFFD9', NULL, NULL);"
expect "official saved, ATTACH3/4 kept" "SELECT M_TEL, M_DAN, ATTACH1, ATTACH2, ATTACH3, ATTACH4 FROM REGISTED_DIRECTOR_SEL_SEARCH(2026, '홍길동', '$J3');" "010-2 2 1 1 1 1"
expect "attachment blobs kept" "SELECT OCTET_LENGTH(A_PICTURE), OCTET_LENGTH(ATTACH3), OCTET_LENGTH(ATTACH4) FROM REGISTED_DIRECTOR_ATTACH_SEL('20260301120000001');" "5 1 2"
exec_ok "attachment row created when missing" "EXECUTE PROCEDURE REGISTED_DIRECTOR_ATTACH_UPD('20260301120000999', x'FFD8FFD9', x'', x'', NULL, NULL);
EXECUTE PROCEDURE REGISTED_DIRECTOR_ATTACH_UPD1('20260301120000998', x'FFD8FFD9');"
expect "created attachment rows" "SELECT COUNT(*) FROM REGISTED_DIRECTOR_ATTACH WHERE A_GUID IN ('20260301120000999', '20260301120000998');" "2"

## School assignments
exec_ok "assign school" "EXECUTE PROCEDURE DIRECTORS_ASSIGNSCHOOL_INS($NEWDIR, 1, 1, 2026, '서울한빛초등학교');
EXECUTE PROCEDURE DIRECTORS_ASSIGNSCHOOL_INS($NEWDIR, 7, 1, 2026, '한국체육대학교');"
ASG=$(flat "SELECT FIRST 1 ID FROM DIRECTORS_ASSIGNSCHOOL_SEL(2026, $NEWDIR);")
exec_ok "change assignment" "EXECUTE PROCEDURE DIRECTORS_ASSIGNSCHOOL_UPD($ASG, $NEWDIR, 3, 2, 2026, '한강중학교');"
expect "assignments by id" "SELECT CAST(LIST(SCHOOL_NAME || ':' || D_JIGWI) AS VARCHAR(500)) FROM (SELECT SCHOOL_NAME, D_JIGWI FROM DIRECTORS_ASSIGNSCHOOL_SEL(2026, $NEWDIR));" "한강중학교:2,한국체육대학교:1"
exec_ok "delete assignment" "EXECUTE PROCEDURE DIRECTORS_ASSIGNSCHOOL_DEL($ASG);"
expect "assignment gone" "SELECT COUNT(*) FROM DIRECTORS_ASSIGNSCHOOL_SEL(2026, $NEWDIR);" "1"
expect "other year empty" "SELECT COUNT(*) FROM DIRECTORS_ASSIGNSCHOOL_SEL(2025, 1);" "0"

## Dojang records, sparring registration and picture
expect "dojang with team" "SELECT ID, S_NAME, CENTER_ID FROM SCHOOL_MEMBER_SEL_CENTERID(1);" "9 한마음태권도장 1"
expect "dojang official" "SELECT CAST(LIST(ID) AS VARCHAR(100)) FROM REGISTED_DIRECTOR_SEL_CENTERID(1);" "3"
expect "dojang without team" "SELECT COUNT(*) FROM SCHOOL_MEMBER_SEL_CENTERID(2);" "0"
exec_ok "register dojang for sparring" "EXECUTE PROCEDURE SCHOOL_MEMBER_INS(CURRENT_DATE, 4, '청솔태권도장', '최유진', '관장', 2);
EXECUTE PROCEDURE REGISTED_DIRECTOR_INS_CENTER(0, 2026, CURRENT_DATE, 1, '최유진', 3, '', '', '', '', 4, 0, '', 0, '', 0, 0, 0, 0, 0, '20260310101010101', 1, 2);"
expect "registered dojang team" "SELECT S_NAME, C_NAME, JIGWI, M_KIND, CHAR_LENGTH(REG_DATE) FROM SCHOOL_MEMBER_SEL_CENTERID(2);" "청솔태권도장 최유진 관장 4 10"
expect "registered dojang official" "SELECT COUNT(*) FROM REGISTED_DIRECTOR_SEL_CENTERID(2);" "1"
expect "school list unchanged" "SELECT COUNT(*) FROM SCHOOL_MEMBER_SEL;" "8"
exec_ok "update dojang" "EXECUTE PROCEDURE REGISTED_CENTER_UPD(2, '최유진', '$(flat "SELECT BIRTH_DAY FROM REGISTED_CENTER WHERE ID = 2;")', '청솔태권도장', '새 주소', '수원시', '010-1111-2222', '031-000-0000', 'new@example.com', '비고');"
expect "dojang updated" "SELECT MOBILE, BIGO FROM REGISTED_CENTER WHERE ID = 2;" "010-1111-2222 비고"
expect "no picture yet" "SELECT COUNT(*) FROM REGISTED_CENTER_PICTURE_SEL(2);" "0"
exec_ok "store picture twice with id 0 and null" "EXECUTE PROCEDURE REGISTED_CENTER_PICTURE_IU(0, 2, x'FFD8FFD9');
EXECUTE PROCEDURE REGISTED_CENTER_PICTURE_IU(0, 2, x'FFD8AAAAFFD9');
EXECUTE PROCEDURE REGISTED_CENTER_PICTURE_IU(NULL, 2, x'FFD8AAFFD9');"
expect "one picture row, last image" "SELECT COUNT(*), MAX(OCTET_LENGTH(C_PICTURE)) FROM REGISTED_CENTER_PICTURE_SEL(2);" "1 5"
exec_ok "update picture with a foreign id" "EXECUTE PROCEDURE REGISTED_CENTER_PICTURE_IU(1, 2, x'FFD8FFD9');"
expect "other dojang's picture untouched" "SELECT CENTER_ID, OCTET_LENGTH(C_PICTURE) > 1000 FROM REGISTED_CENTER_PICTURE_SEL(1);" "1 <true>"

## Sparring entries
INS="EXECUTE PROCEDURE APPLIED_ATHLETE_INS"
expect "number not entered yet" "SELECT ID_CNT FROM SP_GET_ATHLETE_EXIST(1, '$J1');" "0"
exec_ok "add entry" "$INS(NULL, 0, '테스트', NULL, '$J1', $W1, 3, '2026-08-10', 0, 0, 0, '20260810100000001', 3, 1, $CAT, 1, 50000);"
expect "number entered" "SELECT ID_CNT FROM SP_GET_ATHLETE_EXIST(1, '$J1');" "1"
expect "number with blanks counts" "SELECT ID_CNT FROM SP_GET_ATHLETE_EXIST(1, ' $J1 ');" "1"
expect "number in another competition" "SELECT ID_CNT FROM SP_GET_ATHLETE_EXIST(3, '$J1');" "0"
expect_error "same number twice is refused" "$INS(NULL, 0, '중복', NULL, '$J1 ', $W1, 3, '2026-08-10', 0, 0, 0, '20260810100000002', 5, 1, $CAT, 1, 50000);" "UQ_APPLIED_ATHLETE_JUMIN"
expect "refused by unique_key_violation" "SET TERM ^ ;
EXECUTE BLOCK RETURNS (R VARCHAR(20)) AS
BEGIN
  R = 'inserted';
  BEGIN
    $INS(NULL, 0, '중복', NULL, '$J1', $W1, 3, '2026-08-10', 0, 0, 0, '20260810100000002', 3, 1, $CAT, 1, 50000);
    WHEN GDSCODE unique_key_violation DO R = 'unique';
  END
  SUSPEND;
END^
SET TERM ; ^" "unique"
exec_ok "same number in another competition" "$INS(NULL, 0, '테스트', NULL, '$J1', $W1, 3, '2026-05-10', 0, 0, 0, '20260510100000001', 3, 3, $CAT, 1, 50000);"
exec_ok "empty numbers never collide" "$INS(NULL, 0, '외국인1', NULL, '', $W1, 0, '2026-08-10', 0, 0, 0, '20260810100000003', 3, 1, $CAT, 1, 50000);
$INS(NULL, 0, '외국인2', NULL, '  ', $W1, 0, '2026-08-10', 0, 0, 0, '20260810100000004', 3, 1, $CAT, 1, 50000);
$INS(NULL, 0, '외국인3', NULL, NULL, $W1, 0, '2026-08-10', 0, 0, 0, '20260810100000005', 3, 1, $CAT, 1, 50000);"
expect "empty number never counts" "SELECT ID_CNT FROM SP_GET_ATHLETE_EXIST(1, ''); SELECT ID_CNT FROM SP_GET_ATHLETE_EXIST(1, '  ');" "0 0"
expect_error "name longer than 10 is refused" "$INS(NULL, 0, '가나다라마바사아자차카', NULL, '', $W1, 0, '2026-08-10', 0, 0, 0, '20260810100000006', 3, 1, $CAT, 1, 50000);" "string right truncation"
exec_ok "name of exactly 10 characters" "$INS(NULL, 0, '가나다라마바사아자차', NULL, '', $W1, 0, '2026-08-10', 0, 0, 0, '20260810100000007', 3, 1, $CAT, 1, 50000);"
expect_error "number longer than 14 is refused" "EXECUTE PROCEDURE APPLIED_ATHLETE_UPD(1, '정우진', NULL, '123456789012345', $W1, 2, 50000);" "string right truncation"
E1=$(flat "SELECT ID FROM APPLIED_ATHLETE WHERE A_GUID = '20260810100000001';")
exec_ok "edit entry keeps sex" "UPDATE APPLIED_ATHLETE SET A_SEX = 1 WHERE ID = $E1;
EXECUTE PROCEDURE APPLIED_ATHLETE_UPD($E1, '수정됨', NULL, '$J1', $W1, 4, 70000);"
expect "entry edited" "SELECT A_NAME, A_SEX, A_YEAR, CAST(A_PRICE AS INTEGER) FROM APPLIED_ATHLETE WHERE ID = $E1;" "수정됨 1 4 70000"
expect_error "edit into a taken number is refused" "EXECUTE PROCEDURE APPLIED_ATHLETE_UPD($E1, '수정됨', NULL, '$(flat "SELECT A_JUMIN FROM APPLIED_ATHLETE WHERE ID = 1;")', $W1, 4, 70000);" "UQ_APPLIED_ATHLETE_JUMIN"
expect "list of one official and school" "SELECT COUNT(*) FROM APPLIED_ATHLETE_SEL(1, 1, 3);" "8"
exec_ok "delete entry and its picture, renumber" "INSERT INTO APPLIED_ATHLETE_PICTURE (A_GUID, A_PICTURE) VALUES ('20260803101700202', x'FFD8FFD9');
EXECUTE PROCEDURE APPLIED_ATHLETE_DEL(2);
EXECUTE PROCEDURE APPLIED_ATHLETE_PICTURE_DEL('20260803101700202');
EXECUTE PROCEDURE APPLIED_ATHLETE_PICTURE_DEL('20260803101700202');
EXECUTE PROCEDURE APPLIED_ATHLETE_UPD_INDEX(1, 1);
EXECUTE PROCEDURE APPLIED_ATHLETE_UPD_INDEX(3, 2);"
expect "entry and picture gone" "SELECT (SELECT COUNT(*) FROM APPLIED_ATHLETE WHERE ID = 2) + (SELECT COUNT(*) FROM APPLIED_ATHLETE_PICTURE) FROM RDB\$DATABASE;" "0"
expect "numbered entries first, then new ones by id" "SELECT CAST(LIST(A_IDX) AS VARCHAR(500)) FROM (SELECT A_IDX FROM APPLIED_ATHLETE_SEL(1, 1, 3));" "1,2,0,0,0,0,0"
expect "first rows in number order" "SELECT CAST(LIST(ID) AS VARCHAR(500)) FROM (SELECT FIRST 2 ID FROM APPLIED_ATHLETE_SEL(1, 1, 3));" "1,3"

## Pumsae entries
P1=$(flat "SELECT FIRST 1 ID FROM APPLIED_KIND_SEL(1, 1) WHERE K_GROUP = 0;")
PT=$(flat "SELECT FIRST 1 ID FROM APPLIED_KIND_SEL(1, 1) WHERE K_GROUP = 1;")
PW=$(flat "SELECT FIRST 1 ID FROM ATHLETE_WEIGHT_SEL($P1);")
INS2="EXECUTE PROCEDURE APPLIED_ATHLETE2_INS"
exec_ok "add pumsae individual in group A" "$INS2(0, '개인선수', '$J2', $PW, 0, '2026-08-11', 0, 0, 0, '20260811100000001', 2, 1, $P1, 0, '최유진', '수원시', 0, '새솔초등학교', 30000);"
expect "counted in group A only" "SELECT ID_CNT FROM SP_GET_ATHLETE2_EXIST(1, '$J2', 0); SELECT ID_CNT FROM SP_GET_ATHLETE2_EXIST(1, '$J2', 1);" "1 0"
expect_error "same number twice in group A is refused" "$INS2(0, '개인선수', '$J2', $PW, 0, '2026-08-11', 0, 0, 0, '20260811100000002', 1, 1, $P1, 0, '박지훈', '강서구', 0, '', 30000);" "UQ_APPLIED_ATHLETE2_JUMIN"
exec_ok "same number in group B" "$INS2(0, '개인선수', '$J2', $PW, 0, '2026-08-11', 0, 0, 0, '20260811100000003', 2, 1, $P1, 1, '최유진', '수원시', 0, '', 30000);"
exec_ok "two teams without numbers" "$INS2(0, '청솔A', '', $PW, 0, '2026-08-11', 0, 0, 0, '20260811100000004', 2, 1, $PT, 0, '최유진', '수원시', 1, '', 50000);
$INS2(0, '청솔B', '', $PW, 0, '2026-08-11', 0, 0, 0, '20260811100000005', 2, 1, $PT, 0, '최유진', '수원시', 2, '', 50000);
EXECUTE PROCEDURE APPLIED_TEAM_ATHLETE_INS(1, 0, '둘째', '$J1', 2, 1, '청솔A', '20260811100000004');
EXECUTE PROCEDURE APPLIED_TEAM_ATHLETE_INS(1, 0, '첫째', '$J2', 1, 1, '청솔A', '20260811100000004');
EXECUTE PROCEDURE APPLIED_TEAM_ATHLETE_INS(1, 0, '다른팀', '$J3', 1, 2, '청솔B', '20260811100000005');"
expect "members of one team by A_IDX" "SELECT CAST(LIST(A_NAME) AS VARCHAR(500)) FROM (SELECT A_NAME FROM APPLIED_TEAM_ATHLETE_SEL(1, '20260811100000004'));" "첫째,둘째"
expect "individual entry has no members" "SELECT COUNT(*) FROM APPLIED_TEAM_ATHLETE_SEL(1, '20260811100000001');" "0"
expect "pumsae list of one dojang" "SELECT COUNT(*), CAST(SUM(A_PRICE) AS INTEGER) FROM APPLIED_ATHLETE2_SEL(1, 2);" "5 190000"
TEAMA=$(flat "SELECT ID FROM APPLIED_ATHLETE2 WHERE A_GUID = '20260811100000004';")
exec_ok "edit team and replace members" "EXECUTE PROCEDURE APPLIED_ATHLETE2_UPD($TEAMA, '청솔A팀', '', $PW, 3, $PT, 1, '', 50000);
EXECUTE PROCEDURE APPLIED_TEAM_ATHLETE_DEL('20260811100000004');
EXECUTE PROCEDURE APPLIED_TEAM_ATHLETE_INS(1, 0, '새멤버', '$J1', 1, 3, '청솔A팀', '20260811100000004');"
expect "team edited" "SELECT A_NAME, TEAM_NO, A_GROUP FROM APPLIED_ATHLETE2 WHERE ID = $TEAMA;" "청솔A팀 3 1"
expect "members replaced" "SELECT CAST(LIST(A_NAME) AS VARCHAR(100)) FROM APPLIED_TEAM_ATHLETE_SEL(1, '20260811100000004');" "새멤버"
exec_ok "delete team entry" "EXECUTE PROCEDURE APPLIED_ATHLETE2_DEL($TEAMA);"
expect "team members deleted with it" "SELECT COUNT(*) FROM APPLIED_TEAM_ATHLETE WHERE A_GUID = '20260811100000004';" "0"
expect "other team's members kept" "SELECT COUNT(*) FROM APPLIED_TEAM_ATHLETE_SEL(1, '20260811100000005');" "1"
expect_error "team name longer than 20 is refused" "$INS2(0, '가나다라마바사아자차카타파하가나다라마바사', '', $PW, 0, '2026-08-11', 0, 0, 0, '20260811100000009', 2, 1, $PT, 0, '최유진', '수원시', 1, '', 50000);" "string right truncation"

## Every procedure was called
for p in $(grep -o -E '^CREATE OR ALTER PROCEDURE [A-Z0-9_]+' "$here/procedures.sql" | awk '{print $5}'); do
    case " $covered " in
    *" $p "*) pass ;;
    *) fail "procedure $p not called" ;;
    esac
done

if [ "$failures" -ne 0 ]; then
    echo "selfcheck: $failures of $checks checks failed" >&2
    exit 1
fi
echo "selfcheck: all $checks checks passed"
