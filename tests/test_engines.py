"""The private PostgreSQL server the engine tests run SQL in: it starts from
Debian's binaries, answers with text rows (NULL kept apart from the text
"NULL" and the empty string), reports a refused statement, and a missing
installation is a skip that says what to install."""
import pytest

import engines

ROW_CASES = [
    # (query, rows)
    ("SELECT 1 + 1", [("2",)]),
    ("SELECT NULL, 'NULL', ''", [(None, "NULL", "")]),
    ("SELECT 'it''s é', E'two\\nlines'", [("it's é", "two\nlines")]),
    ("SELECT x FROM generate_series(1, 3) AS x ORDER BY x DESC", [("3",), ("2",), ("1",)]),
    ("SELECT 1 WHERE false", []),
]


@pytest.mark.parametrize("sql,rows", ROW_CASES)
def test_the_server_answers_with_its_rows(postgres, sql, rows):
    assert postgres.rows(sql) == rows


def test_a_refused_statement_is_an_error_that_names_it(postgres):
    with pytest.raises(RuntimeError, match="no_such_table"):
        postgres.rows("SELECT * FROM no_such_table")


def test_without_postgresql_the_server_is_a_skip_that_says_what_to_install(tmp_path, monkeypatch):
    assert engines.postgres_binaries(tmp_path) is None
    (tmp_path / "15" / "bin").mkdir(parents=True)
    (tmp_path / "15" / "bin" / "pg_ctl").touch()
    (tmp_path / "9" / "bin").mkdir(parents=True)
    (tmp_path / "9" / "bin" / "pg_ctl").touch()
    assert engines.postgres_binaries(tmp_path) == tmp_path / "15" / "bin"
    monkeypatch.setattr(engines, "postgres_binaries", lambda root=None: None)
    with pytest.raises(pytest.skip.Exception, match="make setup` installs Debian's postgresql package"):
        with engines.postgres_server():
            pass
