program Back;
{$R *.RES}
uses
  Forms;

begin
end.
